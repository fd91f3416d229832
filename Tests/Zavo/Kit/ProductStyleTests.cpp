#include "Kit/ProductStyle.h"
#include "KitTestSupport.h"

#include <QStyleFactory>

namespace zavo {
namespace {

// The menu bar's overflow arrows are looked up late; what is drawn must still be the base style's picture.
TEST(ProductStyleTest, OverflowArrowsAreTheBaseStylesPictures) {
    ProductStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon deferred = style.standardIcon(which);
        const QIcon expected = base->standardIcon(which);
        ASSERT_FALSE(deferred.isNull()) << which;
        EXPECT_EQ(deferred.availableSizes(), expected.availableSizes()) << which;
        for (const int side : {8, 16, 32}) {
            EXPECT_EQ(deferred.actualSize(QSize(side, side)), expected.actualSize(QSize(side, side)));
            const QImage drawn = deferred.pixmap(side).toImage();
            ASSERT_FALSE(drawn.isNull()) << which << " at " << side;
            EXPECT_EQ(drawn, expected.pixmap(side).toImage()) << which << " at " << side;
            EXPECT_EQ(deferred.pixmap(side, QIcon::Disabled).toImage(),
                      expected.pixmap(side, QIcon::Disabled).toImage());
        }
    }
    // Other icons come from the base style as before.
    EXPECT_EQ(style.standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage(),
              base->standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage());
}

} // namespace
} // namespace zavo
