// What every widget's draw leaves of the canvas state, which the screens rely on between two
// widgets: the fill colour as it was, the outline colour as it was (the radio group leaves its
// frame colour instead), and the caption font of the widget selected.
#include <array>
#include <optional>

#include "widget_fixture.h"
#include "widgets/push_button.h"
#include "widgets/radio_button.h"
#include "widgets/radio_group.h"
#include "widgets/text_label.h"

namespace {

// Each widget as the test draws it, in each way its draw picks colours of its own, with its
// caption in `caption` (the last caption, for the group); `other` is a font unlike it.
struct PushButtonDraw {
    static constexpr std::array<const char*, 2> ways = {"away from the pointer",
                                                        "under the pointer"};
    static constexpr std::optional<COLORREF> outlineLeft = std::nullopt;
    static void draw(std::size_t way, const FontSpec& caption, const FontSpec&) {
        PushButton b("Exit", 100, 100, 200, 50, caption);
        txtest::movePointer(way == 1 ? 150 : 790, way == 1 ? 120 : 590);
        b.draw();
    }
    static void expectDrawn() {}
};

struct RadioButtonDraw {
    static constexpr std::array<const char*, 1> ways = {"selected"};  // the dot's colours too
    static constexpr std::optional<COLORREF> outlineLeft = std::nullopt;
    static void draw(std::size_t, const FontSpec& caption, const FontSpec&) {
        RadioButton item("Fullscreen", caption);
        item.x = 100;
        item.y = 100;
        item.selected = true;
        item.draw();
    }
    static void expectDrawn() {}
};

struct RadioGroupDraw {
    static constexpr std::array<const char*, 1> ways = {"two items, the last in its own font"};
    static constexpr std::optional<COLORREF> outlineLeft = 0x00FF00;  // the frame colour
    static void draw(std::size_t, const FontSpec& caption, const FontSpec& other) {
        RadioGroup group(200, 300, 400, other);
        group.add(RadioButton("Windowed", other));
        group.add(RadioButton("Fullscreen", caption));
        group.frameColor = 0x00FF00;
        group.draw();
    }
    static void expectDrawn() { EXPECT_EQ(txGetPixel(200, 330), 0x00FF00u); }  // the frame
};

struct TextLabelDraw {
    static constexpr std::array<const char*, 1> ways = {"plain"};
    static constexpr std::optional<COLORREF> outlineLeft = std::nullopt;
    static void draw(std::size_t, const FontSpec& caption, const FontSpec&) {
        const TextLabel label("Mode:", 10, 10, caption);
        label.draw();
    }
    static void expectDrawn() {}
};

template <class Widget>
class DrawRestoresTheCanvasState : public WidgetTest {};

using Widgets = ::testing::Types<PushButtonDraw, RadioButtonDraw, RadioGroupDraw, TextLabelDraw>;
TYPED_TEST_SUITE(DrawRestoresTheCanvasState, Widgets);

TYPED_TEST(DrawRestoresTheCanvasState, ColoursAsTheyWereAndTheCaptionFontSelected) {
    for (std::size_t way = 0; way < TypeParam::ways.size(); ++way) {
        SCOPED_TRACE(TypeParam::ways[way]);
        txSetColor(0x123456);
        txSetFillColor(0x654321);
        this->selectDecoyFont();
        TypeParam::draw(way, this->boldMono(), this->arial());
        EXPECT_EQ(txGetColor(), TypeParam::outlineLeft.value_or(0x123456u));
        EXPECT_EQ(txGetFillColor(), 0x654321u);
        this->expectCaptionFontSelected(this->boldMono());
        TypeParam::expectDrawn();
    }
}

}  // namespace
