// ISO 9660 identifiers from long names: mapped to d-characters, cut, then numbered until
// unique.
#include "fs/iso_names.h"

#include <string_view>

namespace {

std::string DCharacters(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= u'a' && unit <= u'z')
            out += char(unit - u'a' + 'A');
        else if ((unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') || unit == u'_')
            out += char(unit);
        else if (unit < 0xDC00 || unit >= 0xE000) // one '_' for a surrogate pair
            out += '_';
    }
    return out;
}

struct TParts {
    std::string Base;
    std::string Ext; // without the dot; files only
};

TParts Split(std::u16string_view name, bool directory) {
    const size_t dot = name.rfind(u'.');
    if (directory || dot == std::u16string_view::npos)
        return {DCharacters(name), {}};
    TParts parts{DCharacters(name.substr(0, dot)), DCharacters(name.substr(dot + 1))};
    if (parts.Ext.size() > 8)
        parts.Ext.resize(8);
    if (parts.Base.empty() && parts.Ext.empty())
        parts.Base = "_";
    return parts;
}

std::string Join(const TParts &parts, bool directory, const std::string &number) {
    const size_t room = (directory ? MaxIsoDirName : MaxIsoFileName - 1 - parts.Ext.size());
    std::string base = parts.Base.substr(0, room - number.size()) + number;
    if (directory)
        return base.empty() ? "_" : base;
    return base + "." + parts.Ext + ";1";
}

} // namespace

void ReserveIsoName(std::u16string_view name, bool directory, TIsoNameSet &used) {
    used.Reserved.insert(Join(Split(name, directory), directory, {}));
}

std::string UniqueIsoName(std::u16string_view name, bool directory, TIsoNameSet &used) {
    const TParts parts = Split(name, directory);
    const std::string plain = Join(parts, directory, {});
    std::string id = plain;
    unsigned &n = used.Next[plain];
    while (used.Used.count(id) || (id != plain && used.Reserved.count(id)))
        id = Join(parts, directory, std::to_string(++n));
    used.Used.insert(id);
    return id;
}

bool IsWritableName(const TFsNode &node) {
    const std::u16string &name = node.Name;
    if (name.empty() || name == u"." || name == u".." || PosixName(node).size() > 255)
        return false;
    for (char16_t unit : name)
        if (unit < 0x20 || unit == 0x7F || unit == u'/')
            return false;
    return true;
}

bool IsoNameBefore(const std::string &a, const std::string &b) {
    auto key = [](const std::string &id) {
        const std::string bare = id.substr(0, id.find(';'));
        const size_t dot = bare.find('.');
        return std::pair(bare.substr(0, dot),
                         dot == std::string::npos ? std::string() : bare.substr(dot + 1));
    };
    return key(a) < key(b);
}

std::string IsoVolumeId(std::u16string_view name) {
    std::string id = DCharacters(name).substr(0, 32);
    return id.empty() ? "PLIVANTO" : id;
}
