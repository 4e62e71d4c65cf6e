#pragma once

#include <string_view>

#include "Artwork.h"
#include "Canvas.h"
#include "Icons.h"
#include "Palette.h"

// The shared shapes of the artwork, so buttons, cards and labels look the
// same on every screen.
namespace quorvia::art::kit {

// Corner radius of buttons and cards.
inline constexpr double kRadius = 10;

// A solid button filling the canvas. Pressed: a darker face with a shadow
// along its top edge instead of the light one.
void solidButton(Canvas& c, Color face, bool pressed, double radius = kRadius);
// A light button with a coloured border. Pressed: tinted face.
void outlineButton(Canvas& c, Color border, Color face, Color pressedFace, bool pressed,
                   double radius = kRadius);
// A translucent white button for dark bars.
void glassButton(Canvas& c, bool pressed, double radius);

// A centred label; pressed labels sit one pixel lower.
void label(Canvas& c, std::string_view text, double px, Color color, bool pressed = false,
           Weight weight = Weight::Bold);
// Icon and label side by side, centred together.
void iconLabel(Canvas& c, icons::Icon icon, std::string_view text, double px, Color color,
               bool pressed, double iconSize, double stroke, double gap = 8);

// The white title of a view, centred.
void title(Canvas& c, std::string_view text);
// A view title's picture of text, as it sits on the blue title bar.
Picture titlePicture(std::string_view entry, int width, std::string_view text);
// The round state button of a courseware row: an icon in a ring.
Picture stateIcon(std::string_view entry, icons::Icon icon, Color color, Color face);

// Empty-list picture: an icon on a soft disc with a line of text below.
void emptyState(Canvas& c, icons::Icon icon, std::string_view text);

// A round icon button: disc of `face`, optional ring, icon in `ink`.
void roundIcon(Canvas& c, icons::Icon icon, Color face, Color ring, Color ink, double iconSize,
               double stroke, bool pressed = false);

}  // namespace quorvia::art::kit

namespace quorvia::art::kit {
// The app's emblem: mist over two peaks and a rising sun, on a blue tile.
void emblem(Canvas& c, double cx, double cy, double size);
// The app's icon: the emblem filling a square canvas of `size`, its shadow inside.
void appIcon(Canvas& c, double size);
}  // namespace quorvia::art::kit
