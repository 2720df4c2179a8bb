#ifndef VEILGRID_UTIL_TOWNERSHIPTOOLS_H
#define VEILGRID_UTIL_TOWNERSHIPTOOLS_H

#include <memory>
#include <vector>

/// Hand-over of owned objects at the raw-pointer surface. Internal to the library: it is not
/// installed with the public headers.
class TOwnershipTools {
  public:
    /// The objects of VecOwned, in order, as raw pointers the caller now owns; VecOwned is left
    /// holding nulls. The list is built before anything is released, so a failed allocation
    /// leaves every object with VecOwned.
    template <class T>
    [[nodiscard]] static std::vector<T*> ReleaseAll(std::vector<std::unique_ptr<T>>& VecOwned) {
        std::vector<T*> VecRaw;
        VecRaw.reserve(VecOwned.size());
        for (const auto& PtrOwned : VecOwned)
            VecRaw.push_back(PtrOwned.get());
        for (auto& PtrOwned : VecOwned)
            static_cast<void>(PtrOwned.release());
        return VecRaw;
    }
};

#endif
