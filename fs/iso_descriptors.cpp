// The primary descriptor first, then the El Torito boot record (its sector is fixed at 17),
// the hierarchies' own descriptors, and the terminator last.
#include "fs/iso_descriptors.h"

std::vector<TDescriptorKind> DescriptorOrder(const TIsoOptions &options) {
    std::vector<TDescriptorKind> order{TDescriptorKind::Primary};
    if (!options.BootImage.empty())
        order.push_back(TDescriptorKind::BootRecord);
    if (options.Joliet)
        order.push_back(TDescriptorKind::Joliet);
    if (options.Iso1999)
        order.push_back(TDescriptorKind::Iso1999);
    order.push_back(TDescriptorKind::Terminator);
    return order;
}
