/*
 * Lays out a framed list of radio items and keeps the choice exclusive. Positions are recomputed
 * from the group's own at each draw, so moving the group moves its items. Items set their own
 * flags while drawing, and the group compares them with selectedIndex to notice a new choice.
 */
#include "widgets/radio_group.h"

#include "kit/tx.h"
#include "widgets/pixel_math.h"

namespace {
constexpr int headingIndent = 10;
constexpr int firstItemOffset = 20;
constexpr int itemPitch = 17;
constexpr int frameMargin = 30;
}  // namespace

RadioGroup::RadioGroup(std::int32_t x, std::int32_t y, std::int32_t width, const FontSpec& font)
    : x(x), y(y), width(width), caption("Mode:", 0, 0, font) {}

void RadioGroup::add(const RadioButton& item) { items.push_back(item); }

void RadioGroup::setItemCaptionsWhite() {
    for (RadioButton& item : items) item.caption.color = 0xFFFFFF;
}

void RadioGroup::select(std::uint32_t index) {
    if (index >= items.size()) return;
    // selectedIndex is public; an owner may have left it past the end.
    if (selectedIndex < items.size()) items[selectedIndex].selected = false;
    // Set after the clearing above: when index equals selectedIndex, the reverse order would leave
    // nothing chosen.
    items[index].selected = true;
    selectedIndex = index;
}

void RadioGroup::draw() {
    const std::int64_t left = x;
    const std::int64_t top = y;

    caption.x = saturateToInt32(left + headingIndent);
    caption.y = y;
    caption.draw();

    // Relies on the heading's font, which caption.draw has just left selected; the items select
    // theirs later.
    const SIZE space = txGetTextExtent(" ");
    // Three items and a space 15 high give 3 * 15 + 30 = 75.
    const std::int64_t frameHeight = std::int64_t(items.size()) * space.cy + frameMargin;
    const double right = double(left + width);
    const double bottom = double(top + frameHeight);

    txSetColor(frameColor);
    txLine(left, top, left + headingIndent, top);
    txLine(double(left + headingIndent + space.cx), top, right, top);
    txLine(left, bottom, right, bottom);
    txLine(left, top, left, bottom);
    txLine(right, top, right, bottom);

    for (std::size_t i = 0; i < items.size(); ++i) {
        RadioButton& item = items[i];
        item.x = saturateToInt32(left + headingIndent);
        item.y = saturateToInt32(top + firstItemOffset + itemPitch * std::int64_t(i));
        item.draw();
        // A flag set on an item other than selectedIndex marks a new choice; a press on the item
        // already at selectedIndex needs no handover.
        if (item.selected && i != selectedIndex) {
            if (selectedIndex < items.size()) items[selectedIndex].selected = false;
            selectedIndex = std::uint32_t(i);
        }
    }
}
