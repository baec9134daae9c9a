#!/usr/bin/env python3
"""Run one command inside Debian's own kernel under QEMU, with emulated CD/DVD drives.

The guest is a fresh initramfs: static busybox, the kernel modules that the drives need, the
files given with --file and a generated /init. /init loads the modules, waits for the drives'
/dev/srN, runs the command as root and powers the machine off. The command's stdout and
stderr (merged) arrive on the host's stdout; the runner exits with the command's status.

Exit status: the command's own; 77 when QEMU or the kernel package is missing (the caller
may skip); 124 when the run timed out; 125 when the VM failed some other way.

Example:
  qemu-run.py --drive virtio-scsi:disc.iso --drive ide --file ./prog -- prog --list
"""
import argparse
import gzip
import lzma
import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import zlib

EXIT_SKIP, EXIT_TIMEOUT, EXIT_VM_FAILED = 77, 124, 125
BUSES = {"virtio-scsi": ("virtio_pci", "virtio_scsi"), "ide": ("ata_piix",), "ahci": ("ahci",)}
MAX_DRIVES = {"virtio-scsi": 16, "ide": 4, "ahci": 6}
BASE_MODULES = ("sr_mod", "isofs")  # isofs: the guest can mount a disc
QEMU = "qemu-system-x86_64"


class Skip(Exception):
    pass


class Failure(Exception):
    pass


def log(verbose, text):
    if verbose:
        print("qemu-run: " + text, file=sys.stderr)


# --- the kernel -------------------------------------------------------------------------

def version_key(version):
    parts = []
    for piece in version.replace("-", ".").split("."):
        parts.append((0, int(piece), "") if piece.isdigit() else (1, 0, piece))
    return parts


def find_kernel(wanted):
    versions = [n[len("vmlinuz-"):] for n in os.listdir("/boot") if n.startswith("vmlinuz-")]
    versions = [v for v in versions if os.path.isdir("/lib/modules/" + v)]
    if wanted:
        versions = [v for v in versions if v == wanted]
    if not versions:
        raise Skip("no kernel with modules in /boot and /lib/modules (install linux-image-amd64)")
    return max(versions, key=version_key)


def has_pvh(version):
    try:
        with open("/boot/config-" + version) as f:
            return "CONFIG_PVH=y\n" in f.read()
    except OSError:
        return False


def unpack_vmlinux(bzimage):
    """The ELF kernel inside a bzImage, or None when its compression is not one we read."""
    with open(bzimage, "rb") as f:
        data = f.read()

    def xz(b):
        return lzma.LZMADecompressor().decompress(b)

    def gz(b):
        return zlib.decompressobj(16 + zlib.MAX_WBITS).decompress(b)

    for magic, unpack in ((b"\xfd7zXZ\x00", xz), (b"\x1f\x8b\x08", gz)):
        start = data.find(magic)
        while start >= 0:
            try:
                elf = unpack(data[start:])
                if elf.startswith(b"\x7fELF"):
                    return elf
            except (lzma.LZMAError, zlib.error):
                pass
            start = data.find(magic, start + 1)
    return None


def boot_image(version, cache_dir, verbose):
    """A PVH-bootable vmlinux from the cache (unpacked on first use), else the bzImage."""
    bzimage = "/boot/vmlinuz-" + version
    if not os.access(bzimage, os.R_OK):
        raise Failure(bzimage + " is not readable")
    if not has_pvh(version):
        return bzimage
    st = os.stat(bzimage)
    cached = os.path.join(cache_dir, "vmlinux-%s-%d-%d" % (version, st.st_size, int(st.st_mtime)))
    if os.path.exists(cached):
        return cached
    started = time.monotonic()
    elf = unpack_vmlinux(bzimage)
    if elf is None:
        return bzimage
    os.makedirs(cache_dir, exist_ok=True)
    fd, partial = tempfile.mkstemp(dir=cache_dir, prefix=".vmlinux-")
    with os.fdopen(fd, "wb") as f:
        f.write(elf)
    os.replace(partial, cached)
    log(verbose, "unpacked %s to %s in %.1f s" % (bzimage, cached, time.monotonic() - started))
    return cached


def module_files(version, names):
    """Module files in an order that loads dependencies first."""
    ordered = []
    for name in names:
        result = subprocess.run(["modprobe", "-S", version, "--show-depends", name],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure("modprobe cannot resolve %s: %s" % (name, result.stderr.strip()))
        for line in result.stdout.splitlines():
            words = line.split()
            if len(words) >= 2 and words[0] == "insmod" and words[1] not in ordered:
                ordered.append(words[1])
    return ordered


def read_module(path):
    if path.endswith(".xz"):
        return lzma.decompress(open(path, "rb").read())
    if path.endswith(".gz"):
        return gzip.decompress(open(path, "rb").read())
    if path.endswith(".zst"):
        return subprocess.run(["zstd", "-dc", path], check=True, capture_output=True).stdout
    return open(path, "rb").read()


# --- the initramfs ----------------------------------------------------------------------

class Cpio:
    """Writer of the "newc" cpio format that the kernel unpacks as initramfs."""

    def __init__(self, f):
        self._f, self._ino = f, 0

    def _entry(self, name, mode, data=b"", rdev=(0, 0)):
        self._ino += 1
        encoded = name.encode() + b"\0"
        fields = [self._ino, mode, 0, 0, 1, 0, len(data), 0, 0, rdev[0], rdev[1], len(encoded), 0]
        self._f.write(b"070701" + b"".join(b"%08x" % v for v in fields) + encoded)
        self._pad()
        self._f.write(data)
        self._pad()

    def _pad(self):
        self._f.write(b"\0" * (-self._f.tell() % 4))

    def directory(self, name):
        self._entry(name, stat.S_IFDIR | 0o755)

    def file(self, name, data, mode=0o644):
        self._entry(name, stat.S_IFREG | mode, data)

    def symlink(self, name, target):
        self._entry(name, stat.S_IFLNK | 0o777, target.encode())

    def char_device(self, name, major, minor):
        self._entry(name, stat.S_IFCHR | 0o600, rdev=(major, minor))

    def finish(self):
        self._entry("TRAILER!!!", 0)


INIT = r"""#!/bin/sh
/bin/busybox --install -s /bin
export PATH=/bin HOME=/root
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in /lib/modules/*.ko; do insmod "$m" || echo "init: insmod $m failed"; done
want=@DRIVES@
count() { ls -d "$@" 2>/dev/null | wc -l; }
i=0
while [ $i -lt 300 ] && { [ "$(count /sys/class/block/sr*)" -lt $want ] ||
                          [ "$(count /dev/sr*)" -lt $want ]; }; do
    sleep 0.1
    i=$((i + 1))
done
echo "drives $(count /dev/sr*) $want" > /dev/ttyS2
@ENV@
cd /root
exec 3<>/dev/ttyS1
stty -opost -echo <&3
echo "start $(cut -d' ' -f1 /proc/uptime)" > /dev/ttyS2
sh /run-command </dev/null >&3 2>&3
rc=$?
exec 3>&-
echo "exit $rc $(cut -d' ' -f1 /proc/uptime)" > /dev/ttyS2
sync
poweroff -f
"""


def is_dynamic_elf(path):
    """True for an ELF file that asks for a program interpreter (so needs a libc)."""
    try:
        with open(path, "rb") as f:
            head = f.read(64)
            if head[:4] != b"\x7fELF" or head[4] != 2:
                return False
            phoff = int.from_bytes(head[32:40], "little")
            phentsize = int.from_bytes(head[54:56], "little")
            phnum = int.from_bytes(head[56:58], "little")
            f.seek(phoff)
            table = f.read(phentsize * phnum)
    except OSError:
        return False
    return any(int.from_bytes(table[i * phentsize:i * phentsize + 4], "little") == 3
               for i in range(phnum))


def parents(path):
    parts = path.strip("/").split("/")[:-1]
    return ["/".join(parts[:i + 1]) for i in range(len(parts))]


def shared_libraries(files):
    """The libraries and loader that the dynamic programs among files load, as ldd lists
    them, each at its own path in the guest."""
    found = []
    for source, _ in files:
        if not is_dynamic_elf(source):
            continue
        listing = subprocess.run(["ldd", source], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            words = [w for w in line.split() if w.startswith("/")]
            for path in words[:1]:
                if (path, path) not in found:
                    found.append((path, path))
    return found


def build_initramfs(target, modules, files, command, env, drive_count):
    busybox = shutil.which("busybox") or "/bin/busybox"
    if not os.path.exists(busybox) or is_dynamic_elf(busybox):
        raise Failure("a static busybox is needed (Debian package busybox-static)")
    init = INIT.replace("@DRIVES@", str(drive_count))
    init = init.replace("@ENV@", "\n".join("export " + shlex.quote(e) for e in env))
    with open(target, "wb") as f:
        cpio = Cpio(f)
        made = set()
        for d in ("bin", "dev", "proc", "sys", "tmp", "root", "lib", "lib/modules"):
            cpio.directory(d)
            made.add(d)
        cpio.char_device("dev/console", 5, 1)
        cpio.file("bin/busybox", open(busybox, "rb").read(), 0o755)
        cpio.symlink("bin/sh", "busybox")
        cpio.file("init", init.encode(), 0o755)
        for i, path in enumerate(modules):
            name = os.path.basename(path).split(".ko")[0]
            cpio.file("lib/modules/%03d-%s.ko" % (i, name), read_module(path))
        for source, guest in files + shared_libraries(files):
            for d in parents(guest):
                if d not in made:
                    cpio.directory(d)
                    made.add(d)
            mode = os.stat(source).st_mode & 0o777
            cpio.file(guest.strip("/"), open(source, "rb").read(), mode)
        cpio.file("run-command", (" ".join(shlex.quote(a) for a in command) + "\n").encode())
        cpio.finish()


# --- QEMU -------------------------------------------------------------------------------

def drive_arguments(drives):
    args, seen = [], {}
    for n, (bus, image) in enumerate(drives):
        k = seen.get(bus, 0)
        seen[bus] = k + 1
        if k >= MAX_DRIVES[bus]:
            raise Failure("at most %d drives on %s" % (MAX_DRIVES[bus], bus))
        if k == 0 and bus == "virtio-scsi":
            args += ["-device", "virtio-scsi-pci,id=vscsi0"]
        if k == 0 and bus == "ahci":
            args += ["-device", "ahci,id=ahci0"]
        spec = "if=none,id=cd%d,media=cdrom,readonly=on" % n
        if image:
            spec += ",format=raw,file=" + os.path.abspath(image).replace(",", ",,")
        args += ["-drive", spec]
        if bus == "virtio-scsi":
            device = "scsi-cd,bus=vscsi0.0,channel=0,scsi-id=%d,lun=0" % k
        elif bus == "ide":
            device = "ide-cd,bus=ide.%d,unit=%d" % (k // 2, k % 2)
        else:
            device = "ide-cd,bus=ahci0.%d" % k
        args += ["-device", "%s,drive=cd%d" % (device, n)]
    return args


def kvm_boots(kernel):
    """Whether the kernel prints its first lines under KVM. A broken nested KVM runs the guest
    without a word, so that every VM would time out; without an initramfs the kernel panics
    and the VM ends, so a working one answers within a second."""
    with tempfile.TemporaryDirectory(prefix="qemu-kvm-probe-") as work:
        console = os.path.join(work, "console.log")
        probe = subprocess.Popen(
            [QEMU, "-nodefaults", "-no-user-config", "-machine", "pc", "-m", "256", "-smp", "1",
             "-display", "none", "-no-reboot", "-accel", "kvm", "-kernel", kernel,
             "-append", "console=ttyS0,115200 panic=-1", "-serial", "file:" + console],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        printed = False
        while not printed and time.monotonic() < deadline:
            printed = os.path.exists(console) and os.path.getsize(console) > 0
            if probe.poll() is not None:
                printed = os.path.exists(console) and os.path.getsize(console) > 0
                break
            time.sleep(0.2)
        probe.kill()
        probe.wait()
        return printed


def accelerator(kernel, cache_dir, verbose):
    """KVM when /dev/kvm is usable and boots the kernel, else TCG; the verdict is kept in the
    cache for this boot of the host."""
    if not (os.path.exists("/dev/kvm") and os.access("/dev/kvm", os.R_OK | os.W_OK)):
        return "tcg"
    try:
        with open("/proc/sys/kernel/random/boot_id") as f:
            boot = f.read().strip()
    except OSError:
        boot = "unknown"
    verdict = os.path.join(cache_dir, "accel-%s-%s" % (os.path.basename(kernel), boot))
    if os.path.exists(verdict):
        with open(verdict) as f:
            return f.read().strip()
    accel = "kvm" if kvm_boots(kernel) else "tcg"
    if accel == "tcg":
        log(True, "KVM does not boot the kernel on this host: the VMs run under TCG, slowly")
    os.makedirs(cache_dir, exist_ok=True)
    fd, partial = tempfile.mkstemp(dir=cache_dir, prefix=".accel-")
    with os.fdopen(fd, "w") as f:
        f.write(accel)
    os.replace(partial, verdict)
    return accel


def run_vm(kernel, accel, initrd, drives, memory, timeout, work, verbose):
    logs = {name: os.path.join(work, name + ".log") for name in ("console", "output", "status")}
    cmd = [QEMU, "-nodefaults", "-no-user-config", "-machine", "pc", "-m", str(memory),
           "-smp", "1", "-display", "none", "-no-reboot", "-accel", accel,
           "-kernel", kernel, "-initrd", initrd,
           "-append", "console=ttyS0,115200 panic=-1 rdinit=/init quiet loglevel=3",
           "-serial", "file:" + logs["console"], "-serial", "file:" + logs["output"],
           "-serial", "file:" + logs["status"]] + drive_arguments(drives)
    log(verbose, " ".join(shlex.quote(a) for a in cmd))
    started = time.monotonic()
    try:
        qemu = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, logs, "timed out after %d s" % timeout
    log(verbose, "QEMU ran %.1f s" % (time.monotonic() - started))
    problem = qemu.stderr.strip() if qemu.returncode != 0 else ""
    return qemu.returncode, logs, problem


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")
    except OSError:
        return ""


def report(logs, problem, drive_count, verbose):
    """The command's exit status from the status port, or None when it never ended."""
    status = {}
    for line in read_text(logs["status"]).splitlines():
        words = line.split()
        if words:
            status[words[0]] = words[1:]
    found = status.get("drives", ["0", "0"])[0]
    if found != str(drive_count):
        print("qemu-run: %s of %d drives appeared in the guest" % (found, drive_count),
              file=sys.stderr)
    if "start" in status and "exit" in status:
        log(verbose, "guest uptime %s s at start, %s s at exit" % (status["start"][0],
                                                                  status["exit"][1]))
    if "exit" in status:
        return int(status["exit"][0])
    print("qemu-run: the VM failed%s; last console lines:" % (": " + problem if problem else ""),
          file=sys.stderr)
    console = read_text(logs["console"]).splitlines()[-25:]
    for line in console or ["(nothing: the kernel printed no message)"]:
        print("  " + line, file=sys.stderr)
    return None


# --- command line -----------------------------------------------------------------------

def parse_drive(text):
    bus, _, image = text.partition(":")
    if bus not in BUSES:
        raise argparse.ArgumentTypeError("bus must be one of " + ", ".join(BUSES))
    if image and not os.path.isfile(image):
        raise argparse.ArgumentTypeError("no such image file: " + image)
    return bus, image


def parse_file(text):
    source, colon, guest = text.rpartition(":")
    if not colon or not guest.startswith("/"):
        source, guest = text, ""
    if not os.path.isfile(source):
        raise argparse.ArgumentTypeError("no such file: " + source)
    guest = guest or "/bin/" + os.path.basename(source)
    if ".." in guest.split("/"):
        raise argparse.ArgumentTypeError("the guest path must not climb: " + guest)
    return source, guest


def parse_arguments(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--drive", action="append", default=[], type=parse_drive,
                   metavar="BUS[:IMAGE]",
                   help="add a CD/DVD drive on BUS (%s), holding IMAGE or empty" %
                        ", ".join(BUSES))
    p.add_argument("--file", action="append", default=[], type=parse_file,
                   metavar="SOURCE[:GUESTPATH]", help="copy a file in (default /bin/NAME)")
    p.add_argument("--module", action="append", default=[], metavar="NAME",
                   help="load this kernel module (and what it needs) as well")
    p.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                   help="set a variable for the command")
    p.add_argument("--cache", default=os.path.join(tempfile.gettempdir(),
                                                   "plivanto-kernel-%d" % os.getuid()),
                   help="folder for the unpacked kernel (kept between runs)")
    p.add_argument("--kernel", help="kernel version to boot (default: newest in /boot)")
    p.add_argument("--memory", type=int, default=512, help="guest RAM in MiB")
    p.add_argument("--timeout", type=int, default=120, help="seconds before the VM is killed")
    p.add_argument("-v", "--verbose", action="store_true", help="timings and QEMU command")
    p.add_argument("command", nargs="+", help="command to run in the guest, after --")
    args = p.parse_args(argv)
    for e in args.env:
        if "=" not in e:
            p.error("--env wants NAME=VALUE: " + e)
    return args


def main(argv):
    args = parse_arguments(argv)
    started = time.monotonic()
    try:
        if shutil.which(QEMU) is None:
            raise Skip(QEMU + " not found (install qemu-system-x86)")
        version = find_kernel(args.kernel)
        kernel = boot_image(version, args.cache, args.verbose)
        buses = {bus for bus, _ in args.drive}
        names = list(BASE_MODULES) + [m for bus in BUSES if bus in buses for m in BUSES[bus]]
        names += args.module
        with tempfile.TemporaryDirectory(prefix="qemu-run-") as work:
            initrd = os.path.join(work, "initrd.cpio")
            build_initramfs(initrd, module_files(version, names), args.file, args.command,
                            args.env, len(args.drive))
            log(args.verbose, "initramfs of %d KiB ready after %.1f s" %
                (os.path.getsize(initrd) // 1024, time.monotonic() - started))
            accel = accelerator(kernel, args.cache, args.verbose)
            rc, logs, problem = run_vm(kernel, accel, initrd, args.drive, args.memory,
                                       args.timeout, work, args.verbose)
            sys.stdout.buffer.write(open(logs["output"], "rb").read()
                                    if os.path.exists(logs["output"]) else b"")
            sys.stdout.flush()
            status = report(logs, problem, len(args.drive), args.verbose)
    except Skip as e:
        print("skipped: " + str(e), file=sys.stderr)
        return EXIT_SKIP
    except Failure as e:
        print("qemu-run: " + str(e), file=sys.stderr)
        return EXIT_VM_FAILED
    log(args.verbose, "total %.1f s" % (time.monotonic() - started))
    if status is None:
        return EXIT_TIMEOUT if rc is None else EXIT_VM_FAILED
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
