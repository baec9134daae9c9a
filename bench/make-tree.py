#!/usr/bin/env python3
"""Makes the data-disc benchmark's tree: FILES files of mixed sizes in a few hundred folders,
the same names and sizes on every run (a fixed seed; the bytes are random).

    bench/make-tree.py FOLDER [FILES]

Three files in four are under 16 KiB, most of the rest under 128 KiB, one in fifty up to
4 MiB; names mix short ones, long ones with spaces and several dots, and shared prefixes.
Prints the number of files, folders and bytes."""
import os
import random
import sys


def size_of(rng):
    pick = rng.random()
    if pick < 0.75:
        return rng.randrange(0, 16 << 10)
    if pick < 0.98:
        return rng.randrange(16 << 10, 128 << 10)
    return rng.randrange(128 << 10, 4 << 20)


def name_of(rng, i):
    kind = i % 4
    if kind == 0:
        return f"f{i}.txt"
    if kind == 1:
        return f"a rather long file name number {i}.document.txt"
    if kind == 2:
        return f"IMG_{i}.jpeg"
    return f"shared-prefix-for-collisions-{i}-{rng.randrange(1000)}"


def main():
    top = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(20000)
    pool = os.urandom(8 << 20)
    folders = []
    for t in range(20):
        for s in range(15):
            folders.append(os.path.join(top, f"folder {t}", f"sub_{s}"))
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    total = 0
    for i in range(files):
        size = size_of(rng)
        start = rng.randrange(0, len(pool) - size + 1)
        with open(os.path.join(folders[i % len(folders)], name_of(rng, i)), "wb") as out:
            out.write(pool[start:start + size])
        total += size
    print(f"files {files} folders {len(folders) + 20} bytes {total}")


main()
