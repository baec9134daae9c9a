// The primary descriptor first, the terminator last, the hierarchies' own descriptors between.
#include "fs/iso_descriptors.h"

std::vector<TDescriptorKind> DescriptorOrder(const TIsoOptions &options) {
    std::vector<TDescriptorKind> order{TDescriptorKind::Primary};
    if (options.Joliet)
        order.push_back(TDescriptorKind::Joliet);
    if (options.Iso1999)
        order.push_back(TDescriptorKind::Iso1999);
    order.push_back(TDescriptorKind::Terminator);
    return order;
}
