// MainImageList: the main toolbar's 35 pictures of 20 x 20 pixels, stored as one strip with the
// program.
#pragma once

#include <QIcon>
#include <vector>

namespace qb::ui {

class MainImageList
{
public:
    static constexpr int kCount = 35;
    static constexpr int kSide = 20;

    MainImageList();
    // The picture at the index; a null icon for an index outside the list.
    const QIcon &icon(int index) const;

    // The command buttons' pictures.
    static constexpr int kFind = 18;
    static constexpr int kSelect = 19;
    static constexpr int kMovie = 21;
    static constexpr int kContract = 22;
    static constexpr int kExpand = 23;
    static constexpr int kInternetDownload = 33;

private:
    std::vector<QIcon> icons_;
    QIcon none_;
};

} // namespace qb::ui
