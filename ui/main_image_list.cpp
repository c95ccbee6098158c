// The toolbar's pictures, cut from the stored strip.
#include "ui/main_image_list.h"

#include <QPixmap>

namespace qb::ui {

MainImageList::MainImageList()
{
    const QPixmap strip(":/images/main_image_list.png");
    icons_.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        icons_.emplace_back(strip.copy(i * kSide, 0, kSide, kSide));
}

const QIcon &MainImageList::icon(int index) const
{
    return index >= 0 && index < kCount ? icons_[static_cast<std::size_t>(index)] : none_;
}

} // namespace qb::ui
