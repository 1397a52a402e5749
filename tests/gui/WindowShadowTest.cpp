// The window shadow on the real X display: its place around the owner, when it shows, that
// clicks pass through it, and that attaching twice or removing leaves nothing behind. The
// shadow is shown only while a compositing manager runs, so these tests start picom.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "decor/CompositingManager.h"
#include "decor/WindowShadow.h"
#include "support/CompositorProcess.h"
#include "support/CompositorSelection.h"

namespace tavelo {
namespace {

constexpr int kTimeoutMs = 30000;

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// xcb replies are allocated with malloc and must be released with free; wrapping them frees them
// on every return path, and a failed request gives a null pointer that callers test.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply) {
    return {reply, &std::free};
}

// Where the X server has the window, relative to the root (no window manager reparents it).
QRect ServerGeometry(const QWidget* window) {
    // With a null error pointer a failed request just yields a null reply, and the empty QRect it
    // becomes never equals a real place, so ShownAt keeps waiting.
    auto reply = Owned(xcb_get_geometry_reply(
        Connection(), xcb_get_geometry(Connection(), static_cast<xcb_window_t>(window->winId())),
        nullptr));
    return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
}

// The root's children, bottom to top.
std::vector<xcb_window_t> Stacking() {
    xcb_connection_t* c = Connection();
    // The first screen's root window.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto tree = Owned(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Copied out because the child array lives inside the reply, which is freed on return.
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool IsAbove(const QWidget* upper, const QWidget* lower) {
    const auto stacking = Stacking();
    const auto upperAt = std::find(stacking.begin(), stacking.end(), upper->winId());
    const auto lowerAt = std::find(stacking.begin(), stacking.end(), lower->winId());
    // query_tree lists children bottom to top, so a later position means higher; if either window
    // is missing the answer is false.
    return upperAt != stacking.end() && lowerAt != stacking.end() && upperAt > lowerAt;
}

int InputShapeRectangles(const QWidget* window) {
    auto reply = Owned(xcb_shape_get_rectangles_reply(
        Connection(),
        xcb_shape_get_rectangles(Connection(), static_cast<xcb_window_t>(window->winId()),
                                 XCB_SHAPE_SK_INPUT),
        nullptr));
    // -1 marks a failed request, kept apart from 0, which means an empty input shape: no point of
    // the window takes input.
    return reply ? static_cast<int>(reply->rectangles_len) : -1;
}

// A frameless top-level window standing for one of the program's borderless windows.
std::unique_ptr<QWidget> Owner(const QRect& geometry) {
    auto owner = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    owner->setGeometry(geometry);
    return owner;
}

int AlphaAt(const QImage& picture, int x, int y) {
    return picture.pixelColor(x, y).alpha();
}

bool ShownAt(const ShadowWindow* shadow, const QRect& place) {
    // Both Qt's geometry and the server's are compared, because Qt can record a new geometry
    // before the server has applied it.
    return shadow->isVisible() && shadow->geometry() == place && ServerGeometry(shadow) == place;
}

// Whether the program's watcher comes to the same answer as the X server, asked directly.
bool ProgramSeesCompositor(bool running) {
    // Polled, because the program's watcher learns of a compositor starting or stopping only
    // through later events.
    return QTest::qWaitFor([&] { return CompositingManager::Instance().IsRunning() == running; },
                           kTimeoutMs);
}

class WindowShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // compositor_ is constructed before SetUp runs, so picom is already started here.
        ASSERT_TRUE(compositor_.Running()) << "picom did not start";
        ASSERT_TRUE(ProgramSeesCompositor(true)) << "the program does not see the compositor";
    }

    test::CompositorProcess compositor_;
};

// The default band is 5 pixels: the owner at (50, 50, 567x430) gives a shadow at (45, 45,
// 577x440), and after the resize to 300x200 the shadow is 310x210.
TEST_F(WindowShadowTest, SurroundsTheOwnerAndFollowsItsMovesAndResizes) {
    auto owner = Owner({50, 50, 567, 430});
    ASSERT_TRUE(SetWindowShadow(owner.get()));
    ShadowWindow* shadow = ShadowOf(owner.get());
    ASSERT_NE(shadow, nullptr);
    // The shadow exists from SetWindowShadow on but stays hidden until its owner is shown.
    EXPECT_FALSE(shadow->isVisible()) << "the owner is not shown yet";

    owner->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownAt(shadow, {45, 45, 577, 440}); }, kTimeoutMs));
    EXPECT_EQ(AlphaAt(shadow->picture(), 288, 2), 53);
    // (288, 220) is in the middle of the picture, which is the owner's area.
    EXPECT_EQ(AlphaAt(shadow->picture(), 288, 220), 0) << "clear over the owner";

    owner->move(200, 120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownAt(shadow, {195, 115, 577, 440}); }, kTimeoutMs));

    owner->resize(300, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownAt(shadow, {195, 115, 310, 210}); }, kTimeoutMs));
    EXPECT_EQ(shadow->picture().size(), QSize(310, 210));
    // Row 209 is the last row of the 210-high picture, so a non-zero alpha there shows it was
    // drawn again at the new size.
    EXPECT_EQ(AlphaAt(shadow->picture(), 155, 209), 15) << "the bottom edge redrawn";
}

TEST_F(WindowShadowTest, HiddenWhileTheOwnerIsMinimisedMaximisedOrHidden) {
    auto owner = Owner({60, 70, 300, 200});
    SetWindowShadow(owner.get());
    ShadowWindow* shadow = ShadowOf(owner.get());
    owner->show();
    const QRect place(55, 65, 310, 210);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownAt(shadow, place); }, kTimeoutMs));

    struct Step {
        const char* name;
        void (QWidget::*hide)();
        void (QWidget::*restore)();
    } const steps[] = {
        {"minimised", &QWidget::showMinimized, &QWidget::showNormal},
        {"maximised", &QWidget::showMaximized, &QWidget::showNormal},
        {"hidden", &QWidget::hide, &QWidget::show},
    };
    // Each state is restored before the next, so every step starts from the same shown place.
    for (const Step& step : steps) {
        (owner.get()->*step.hide)();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shadow->isVisible(); }, kTimeoutMs)) << step.name;
        (owner.get()->*step.restore)();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ShownAt(shadow, place); }, kTimeoutMs))
            << "shown again after " << step.name;
    }
}

// Counts the left-button presses that reach a window.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    // Counts a press of any mouse button; returning false lets the press go on to the window.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            ++presses;
        }
        return false;
    }
};

TEST_F(WindowShadowTest, ClicksOnItReachTheWindowBeneathAndItIsNeverActivated) {
    // Away from the middle of the screen, where other tests' windows open.
    auto beneath = Owner({900, 700, 200, 200});
    PressCounter counter;
    beneath->installEventFilter(&counter);
    beneath->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(beneath.get(), kTimeoutMs));

    // With a 5-pixel band the shadow covers x 1095 to 1254, so its left band x 1095 to 1099 lies
    // over beneath, which spans x 900 to 1099 and y 700 to 899.
    auto owner = Owner({1100, 750, 150, 150});
    SetWindowShadow(owner.get());
    ShadowWindow* shadow = ShadowOf(owner.get());
    owner->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return ShownAt(shadow, {1095, 745, 160, 160});
        },
        kTimeoutMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shadow, kTimeoutMs));
    // The shadow is stacked above beneath, so the press can reach beneath only because the shadow
    // takes no input.
    ASSERT_TRUE(IsAbove(shadow, beneath.get()));
    EXPECT_TRUE(shadow->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(shadow->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(InputShapeRectangles(shadow), 0);

    // (1097, 800) is on the shadow's left band, over the window beneath, off the owner.
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "--sync", "1097", "800", "click", "1"}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.presses > 0; }, kTimeoutMs));
    // Moves the pointer off both windows.
    QProcess::execute("xdotool", {"mousemove", "1279", "1023"});
    EXPECT_FALSE(shadow->isActiveWindow());
    EXPECT_NE(QApplication::activeWindow(), shadow);
}

TEST_F(WindowShadowTest, SecondCallReusesTheShadowAndItsHandler) {
    auto owner = Owner({50, 50, 300, 200});
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get(), kTimeoutMs));
    ASSERT_TRUE(SetWindowShadow(owner.get()));
    ShadowWindow* shadow = ShadowOf(owner.get());
    const QObject* handler =
        owner->property(kShadowHandlerProperty).value<QPointer<QObject>>().data();
    ASSERT_NE(handler, nullptr);
    // The child count shows that the second call adds no new object to the owner.
    const auto children = owner->children().size();

    // Colour 0 and a band of 7: the shadow is 7 pixels larger on each side, so (50 - 7, 50 - 7,
    // 300 + 14, 200 + 14).
    ASSERT_TRUE(SetWindowShadow(owner.get(), 0, 7));
    EXPECT_EQ(ShadowOf(owner.get()), shadow);
    EXPECT_EQ(owner->property(kShadowHandlerProperty).value<QPointer<QObject>>().data(), handler);
    EXPECT_EQ(owner->children().size(), children);
    EXPECT_EQ(shadow->property(kShadowSizeProperty).toInt(), 7);

    // Black rings 14, 28 ... 98 from the outside in, nothing over the owner.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownAt(shadow, {43, 43, 314, 214}); }, kTimeoutMs));
    EXPECT_EQ(AlphaAt(shadow->picture(), 157, 0), 14);
    // Row 6 is the innermost ring, 7 x 14 = 98; row 7 is the first row over the owner.
    EXPECT_EQ(AlphaAt(shadow->picture(), 157, 6), 98);
    EXPECT_EQ(AlphaAt(shadow->picture(), 157, 7), 0);
    // Column 7 at mid-height is the first column over the owner.
    EXPECT_EQ(AlphaAt(shadow->picture(), 7, 107), 0);
}

TEST_F(WindowShadowTest, WidthZeroRemovesEverything) {
    // Without an owner there is nothing to attach to, so the call gives false.
    EXPECT_FALSE(SetWindowShadow(nullptr));

    auto owner = Owner({50, 50, 300, 200});
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get(), kTimeoutMs));
    const auto childrenBefore = owner->children();
    const auto propertiesBefore = owner->dynamicPropertyNames();

    ASSERT_TRUE(SetWindowShadow(owner.get(), 0x0000FF));
    // A QPointer becomes null when the shadow is deleted, which the later check relies on.
    QPointer<ShadowWindow> shadow = ShadowOf(owner.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shadow->isVisible(); }, kTimeoutMs));

    // Width 0 gives false and removes the shadow, the handler and their property.
    EXPECT_FALSE(SetWindowShadow(owner.get(), 0x0000FF, 0));
    EXPECT_TRUE(shadow.isNull());
    EXPECT_EQ(ShadowOf(owner.get()), nullptr);
    EXPECT_EQ(owner->children(), childrenBefore);
    EXPECT_EQ(owner->dynamicPropertyNames(), propertiesBefore);
    // Moving, hiding and showing the owner after removal must not bring a shadow back.
    owner->move(80, 90);
    owner->hide();
    owner->show();
    // Handles the events these calls post before the children are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner->findChildren<ShadowWindow*>().isEmpty());

    // And it can be given a shadow again.
    ASSERT_TRUE(SetWindowShadow(owner.get()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ShadowOf(owner.get()) && ShadowOf(owner.get())->isVisible(); }, kTimeoutMs));
}

// Without a compositing manager a translucent window shows black where it should be clear,
// so the shadow waits for one, and goes when it goes.
TEST(WindowShadowCompositor, ShownOnlyWhileACompositingManagerRuns) {
    // The X server, not the program under test, says whether one runs already.
    if (test::CompositorSelectionOwned()) {
        EXPECT_TRUE(ProgramSeesCompositor(true));
        GTEST_SKIP() << "a compositing manager runs on this display already";
    }
    ASSERT_TRUE(ProgramSeesCompositor(false)) << "the program sees a compositor where none runs";
    auto owner = Owner({50, 50, 300, 200});
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get(), kTimeoutMs));
    ASSERT_TRUE(SetWindowShadow(owner.get()));
    ShadowWindow* shadow = ShadowOf(owner.get());
    // Lets any pending show take effect before the shadow is checked as hidden.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shadow->isVisible());

    // picom starts only now, and stops at the latest when this object goes out of scope.
    test::CompositorProcess compositor;
    ASSERT_TRUE(compositor.Running());
    EXPECT_TRUE(ProgramSeesCompositor(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownAt(shadow, {45, 45, 310, 210}); }, kTimeoutMs));

    ASSERT_TRUE(compositor.Stop());
    EXPECT_TRUE(ProgramSeesCompositor(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shadow->isVisible(); }, kTimeoutMs));
}

}  // namespace
}  // namespace tavelo
