// The input tree walked from the host with lstat/readdir or their Windows counterparts.
#include "fs/fs_input.h"

#include "fs/host_files.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Each argument is split into a source and a place on the disc, the source is walked into a
// subtree of its own, and only a finished subtree is hung into the root. AddOne calls Walk before
// FolderFor because folders made on the way take the entry's time. Walk goes down by recursion
// into directories but not through symbolic links, and leaves the top node's name to AddOne. The
// first failure sets the error text and ends the run, with the entries of earlier arguments still
// in the root.
bool Walk(TFsNode &node, const fs::path &path, std::string *error) {
    THostStat st;
    if (!StatHostPath(path, &st, error))
        return false;
    if (st.Special) {
        *error = PathText(path) + ": not a file, folder or symbolic link";
        return false;
    }
    node.Kind = st.Kind;
    node.Size = st.Size;
    node.Modified = st.Modified;
    node.Mode = st.Mode;
    node.LinkTarget = st.LinkTarget;
    node.HostPath = path;
    node.HostDevice = st.Device;
    node.HostFileId = st.FileId;
    if (st.Kind != TFsKind::Directory)
        return true;
    std::vector<fs::path> names;
    if (!ListHostFolder(path, &names, error))
        return false;
    // The host lists names in no fixed order; sorting gives the same folder the same tree each
    // time.
    std::sort(names.begin(), names.end());
    for (const fs::path &name : names) {
        auto child = std::make_unique<TFsNode>();
        THostName named = HostName(name);
        child->Name = std::move(named.Name);
        child->RawName = std::move(named.Raw);
        if (!Walk(*child, path / name, error))
            return false;
        node.Children.push_back(std::move(child));
    }
    return true;
}

// Both forms must match: a lone byte E9 and a UTF-8 é read alike in Name, and only RawName tells
// them apart.
TFsNode *ChildNamed(const TFsNode &folder, const THostName &name) {
    for (const auto &child : folder.Children)
        if (child->Name == name.Name && child->RawName == name.Raw)
            return child.get();
    return nullptr;
}

// The folder at the parts of `dest` but the last, made as needed.
TFsNode *FolderFor(TFsNode &root, const std::vector<THostName> &parts, int64_t time) {
    TFsNode *at = &root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        TFsNode *next = ChildNamed(*at, parts[i]);
        if (!next) {
            auto made = std::make_unique<TFsNode>();
            made->Name = parts[i].Name;
            made->RawName = parts[i].Raw;
            made->Kind = TFsKind::Directory;
            made->Mode = 0755;
            made->Modified = time;
            next = made.get();
            at->Children.push_back(std::move(made));
        }
        // A file or link stands in the way. A folder made here starts empty, so this can only
        // happen before any was made.
        if (next->Kind != TFsKind::Directory)
            return nullptr;
        at = next;
    }
    return at;
}

std::vector<THostName> Parts(const fs::path &dest) {
    std::vector<THostName> parts;
    for (const fs::path &part : dest.relative_path())
        if (!part.empty() && part != ".")
            parts.push_back(HostName(part));
    return parts;
}

bool AddOne(TFsNode &root, const std::string &argument, std::string *error) {
    fs::path source = PathFromUtf8(argument);
    fs::path dest = source.filename();
    const size_t equals = argument.find('=');
    std::error_code ec;
    // An existing path with a '=' in its name is taken whole; otherwise the first '=' splits, so
    // a/b=c=d puts c=d at a/b.
    if (equals != std::string::npos && !fs::exists(fs::symlink_status(source, ec))) {
        dest = PathFromUtf8(argument.substr(0, equals));
        source = PathFromUtf8(argument.substr(equals + 1));
    }
    // The path photos/ has an empty last part, so the slash is dropped to get at the name photos.
    if (source.filename().empty())
        source = source.parent_path();
    if (dest.empty())
        dest = source.filename();
    const std::vector<THostName> parts = Parts(dest);
    auto node = std::make_unique<TFsNode>();
    if (!Walk(*node, source, error))
        return false;
    // Paths such as "/" and "." leave no part to name the entry by.
    if (parts.empty()) {
        *error = argument + ": no name to give it on the disc";
        return false;
    }
    node->Name = parts.back().Name;
    node->RawName = parts.back().Raw;
    TFsNode *folder = FolderFor(root, parts, node->Modified);
    if (!folder || ChildNamed(*folder, parts.back())) {
        *error = argument + ": the disc has an entry of that name already";
        return false;
    }
    folder->Children.push_back(std::move(node));
    return true;
}

} // namespace

bool AddHostPaths(TFsNode &root, const std::vector<std::string> &arguments, std::string *error) {
    root.Kind = TFsKind::Directory;
    // Mode 0 counts as unset.
    if (root.Mode == 0)
        root.Mode = 0755;
    for (const std::string &argument : arguments)
        if (!AddOne(root, argument, error))
            return false;
    return true;
}
