#include "../Properties/PropertyTestSupport.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Canvas/EditingColorPanelPresentation.h"
#include "Desktop/WindowLevel.h"
#include "Document/InkColorHex.h"
#include "Foundation/ProgramNames.h"
#include "Inspectors/LayerInspectorView.h"
#include "Properties/CaptureColorWell.h"
#include "Properties/ImageFrameWindow.h"
#include "Properties/StylePanel.h"
#include "Region/RegionCaptureOverlay.h"

#include <QColorDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using platform::WindowLevel;

// The well owns the shared panel, on both the well side and the presentation side, and it shows.
bool panelShownFor(const ColorWell* well) {
    return ColorWell::activeWell() == well && EditingColorPanelPresentation::activeWell() == well &&
           ColorWell::sharedPanel().isVisible();
}

// A region task: the fixture's canvas in region-capture mode under a stand-in for the overlay window at
// the capture level, and a property window presented above it, as the style panel is.
struct RegionTask : test::PropertyFixture {
    RegionTask() {
        canvas->setRegionCaptureMode(true);
        WindowLevel::set(&overlay, WindowLevel::capturePanel);
        overlay.show();
        window.resize(300, 200);
    }
    ~RegionTask() override {
        // The panel is shared by the whole process; no test leaves it to the next.
        if (ColorWell* well = ColorWell::activeWell())
            well->deactivate();
        ColorWell::sharedPanel().hide();
        canvas.reset();
    }
    void presentWindow() {
        ASSERT_TRUE(EditingAuxiliaryPresentation::present(&window, &overlay, canvas.get(), true));
    }
    void endSession(const void* of) { center.post(notices::regionCaptureDidEnd, of); }

    void TestBody() override {}
    using test::PropertyFixture::center;

    QWidget overlay;
    QWidget window;
};

TEST(CaptureColorWell, OpensThePanelAboveItsWindowOnlyOverALiveRegion) {
    struct Case {
        const char* name;
        std::function<void(RegionTask&)> prepare;
        bool opens;
    };
    const std::vector<Case> cases{
        {"live region", [](RegionTask&) {}, true},
        {"region ended", [](RegionTask& t) { t.canvas->setRegionCaptureMode(false); }, false},
        {"window hidden", [](RegionTask& t) { t.window.hide(); }, false},
        {"canvas gone", [](RegionTask& t) { t.canvas.reset(); }, false},
    };
    for (const Case& c : cases) {
        RegionTask t;
        t.presentWindow();
        auto* well = new CaptureColorWell(t.canvas.get(), &t.window);
        well->setColor(Qt::red);
        c.prepare(t);
        well->click();
        EXPECT_EQ(panelShownFor(well), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(EditingColorPanelPresentation::activeWell(), nullptr) << c.name;
            continue;
        }
        QColorDialog& panel = ColorWell::sharedPanel();
        EXPECT_TRUE(panel.testOption(QColorDialog::DontUseNativeDialog));
        EXPECT_EQ(panel.currentColor(), QColor(Qt::red));
        // Overlay 25, its property window 26, the colour panel 27: stacked over the overlay.
        auto* presentation = EditingAuxiliaryPresentation::binding(&panel);
        ASSERT_TRUE(presentation);
        EXPECT_EQ(presentation->owner(), &t.window);
        EXPECT_EQ(presentation->canvas(), t.canvas.get());
        EXPECT_FALSE(presentation->inputRegistered());
        EXPECT_EQ(WindowLevel::of(&t.window), WindowLevel::capturePanel + 1);
        EXPECT_EQ(WindowLevel::of(&panel), WindowLevel::capturePanel + 2);

        // A chosen colour becomes the well's and is announced; the well's own setting announces nothing.
        std::vector<QColor> announced;
        QObject::connect(well, &ColorWell::colorChanged, well,
                         [&](const QColor& chosen) { announced.push_back(chosen); });
        panel.setCurrentColor(QColor(10, 20, 30, 128));
        ASSERT_FALSE(announced.empty());
        EXPECT_EQ(announced.back(), QColor(10, 20, 30, 128));
        EXPECT_EQ(well->color(), QColor(10, 20, 30, 128));
        const size_t chosen = announced.size();
        well->setColor(Qt::green);
        EXPECT_EQ(panel.currentColor(), QColor(Qt::green));
        EXPECT_EQ(announced.size(), chosen);

        // Pressing the active well again puts the panel away.
        well->click();
        EXPECT_FALSE(panelShownFor(well));
        EXPECT_FALSE(panel.isVisible());
        EXPECT_FALSE(presentation->presented());
    }
}

TEST(CaptureColorWell, EndsWithItsRegionSessionOrItsWindowAndOnlyForItsOwner) {
    struct Case {
        const char* name;
        std::function<void(RegionTask&)> event;
        bool ends;
    };
    const std::vector<Case> cases{
        {"its session ends", [](RegionTask& t) { t.endSession(t.canvas.get()); }, true},
        {"another session ends", [](RegionTask& t) { t.endSession(&t.overlay); }, false},
        {"its window closes", [](RegionTask& t) { t.window.close(); }, true},
        {"another window closes", [](RegionTask& t) { t.overlay.close(); }, false},
    };
    for (const Case& c : cases) {
        RegionTask t;
        t.presentWindow();
        auto* well = new CaptureColorWell(t.canvas.get(), &t.window);
        well->click();
        ASSERT_TRUE(panelShownFor(well)) << c.name;
        c.event(t);
        EXPECT_EQ(!panelShownFor(well), c.ends) << c.name;
        if (c.ends) {
            EXPECT_FALSE(ColorWell::sharedPanel().isVisible()) << c.name;
            EXPECT_EQ(EditingColorPanelPresentation::activeWell(), nullptr) << c.name;
        }
    }

    // Two wells: the second takes the panel; the first going away leaves it with the second.
    RegionTask t;
    t.presentWindow();
    auto* first = new CaptureColorWell(t.canvas.get(), &t.window);
    auto* second = new CaptureColorWell(t.canvas.get(), &t.window);
    first->click();
    second->click();
    EXPECT_TRUE(panelShownFor(second));
    first->deactivate();
    EXPECT_TRUE(panelShownFor(second));

    // A well moved into another window stops following the first one's close.
    QWidget other;
    second->setParent(&other);
    second->show();
    EXPECT_EQ(second->observedWindow(), &other);
    t.window.close();
    EXPECT_TRUE(panelShownFor(second));
}

// Each property window uses the capture well over a region canvas, the usual one otherwise, and takes a
// colour chosen in the panel as it takes the usual well's choice.
TEST(CaptureColorWell, PropertyWindowsTakeTheChosenColourOverARegion) {
    RegionTask t;
    Mark pen(Tool::pen, {Point{10, 10}, Point{60, 40}}, QString(), t.model.style(), 1);
    ASSERT_TRUE(t.model.commit(Scene({pen}, {})));
    t.model.selectTool(Tool::select);
    t.model.setSelected({pen.id});

    struct Case {
        const char* name;
        std::function<QWidget*(RegionTask&)> open;
        const char* well;
        const char* hex;
    };
    const std::vector<Case> cases{
        {"style panel",
         [](RegionTask& t) -> QWidget* { return new StylePanel(t.model, t.canvas.get(), false); }, nullptr,
         "style-hex"},
        {"image frame",
         [](RegionTask& t) -> QWidget* { return new ImageFrameWindow(t.model, t.canvas.get()); },
         "image-frame-color", "image-frame-hex"},
        {"layer inspector",
         [](RegionTask& t) -> QWidget* {
             LayerInspectorHost host;
             host.isTaskCanvasCurrent = [](CanvasView&) {
                 return true;
             };
             return new LayerInspectorView(*t.canvas, host, t.center);
         },
         "inspector-color", "inspector-hex"},
    };
    for (const Case& c : cases) {
        for (const bool region : {false, true}) {
            t.canvas->setRegionCaptureMode(region);
            std::unique_ptr<QWidget> opened(c.open(t));
            opened->resize(400, 500);
            ASSERT_TRUE(
                EditingAuxiliaryPresentation::present(opened.get(), &t.overlay, t.canvas.get(), true));
            CaptureColorWell* well = nullptr;
            for (CaptureColorWell* candidate : opened->findChildren<CaptureColorWell*>())
                if (candidate->accessibleName() == QStringLiteral("Color"))
                    well = candidate;
            if (well && c.well) {
                EXPECT_EQ(well->objectName(), QString::fromLatin1(c.well)) << c.name;
            }
            EXPECT_EQ(well != nullptr, region) << c.name;
            if (!well)
                continue;
            EXPECT_EQ(well->captureCanvas(), t.canvas.get());
            well->click();
            ASSERT_TRUE(panelShownFor(well)) << c.name;
            ColorWell::sharedPanel().setCurrentColor(QColor(255, 0, 255));
            auto* hex = opened->findChild<QLineEdit*>(QString::fromLatin1(c.hex));
            ASSERT_TRUE(hex) << c.name;
            EXPECT_EQ(hex->text().remove(QLatin1Char('#')).toUpper(), QStringLiteral("FF00FF")) << c.name;
            // The style panel applies each change at once; the others wait for their Apply.
            if (!c.well) {
                EXPECT_EQ(hexString(t.model.scene().marks()[0].style.color), QStringLiteral("#FF00FF"));
            }
            opened->close();
            EXPECT_FALSE(panelShownFor(well)) << c.name;
        }
    }
}

} // namespace
} // namespace zavo
