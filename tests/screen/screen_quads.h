// Reading back what the screen layer asked the recording device to draw: each screen quad
// with the texture bound when it was sent, and the glyph quads regrouped into the strings
// they spell, so tests can say "LAP 2/3 at (150, 30), scale 1.2" in one line.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "screen/screen_text.h"
#include "shell/recording_device.h"

struct ScreenQuad {
    TextureHandle texture;
    ScreenVertex v[4];
    float left() const { return v[0].x; }
    float top() const { return v[0].y; }
    float right() const { return v[2].x; }
    float bottom() const { return v[2].y; }
    float centreX() const { return (v[0].x + v[2].x) / 2.0f; }
    float centreY() const { return (v[0].y + v[2].y) / 2.0f; }
    float width() const { return v[2].x - v[0].x; }
    uint32_t alpha() const { return v[0].color >> 24; }
    // Sheet cell number from the top-left texture coordinate of a 4 x 4 sheet.
    int cell() const {
        return static_cast<int>(std::lround(v[0].v / 0.25f)) * 4 +
               static_cast<int>(std::lround(v[0].u / 0.25f));
    }
};

// Every screen-vertex fan (stride 28) in call order, with the texture stage 0 held then.
inline std::vector<ScreenQuad> screenQuads(const RecordingDevice& device) {
    std::vector<ScreenQuad> out;
    TextureHandle bound = kNoTexture;
    for (const RecordedCall& c : device.calls) {
        if (c.kind == RecordedCall::SetTexture && c.a == 0)
            bound = static_cast<TextureHandle>(c.b);
        if (c.kind != RecordedCall::DrawPrimitiveUP || c.c != sizeof(ScreenVertex)) continue;
        ScreenQuad q;
        q.texture = bound;
        for (size_t k = 0; k < 4; ++k) q.v[k] = c.vertex<ScreenVertex>(k);
        out.push_back(q);
    }
    return out;
}

inline std::vector<ScreenQuad> quadsWithTexture(const std::vector<ScreenQuad>& quads,
                                               TextureHandle texture) {
    std::vector<ScreenQuad> out;
    for (const ScreenQuad& q : quads)
        if (q.texture == texture) out.push_back(q);
    return out;
}

struct DrawnText {
    std::string text;
    float x, y;   // centre of the first character
    float scale;
    uint32_t alpha;
};

// Glyph quads (those drawn with `glyphTexture` bound) grouped into strings: consecutive
// glyphs on the same line at the same scale whose distance is a whole number of pitches
// belong together, the missing pitches being spaces.
inline std::vector<DrawnText> drawnTexts(const std::vector<ScreenQuad>& quads,
                                         TextureHandle glyphTexture) {
    std::vector<DrawnText> out;
    float lastX = 0;
    bool mayJoin = false;  // a quad of another texture in between ends the string
    for (const ScreenQuad& q : quads) {
        if (q.texture != glyphTexture) {
            mayJoin = false;
            continue;
        }
        const int column = static_cast<int>(std::lround(q.v[0].u / 0.05078125f));
        const int row = static_cast<int>(std::lround(q.v[0].v / 0.08984375f));
        const char ch = static_cast<char>(33 + row * 15 + column);
        const float scale = q.width() / 12.0f;
        const float x = q.centreX();
        const float y = q.centreY();
        if (mayJoin) {
            DrawnText& t = out.back();
            const float pitches = (x - lastX) / (13.0f * t.scale);
            const long whole = std::lround(pitches);
            if (std::fabs(t.y - y) < 1e-3f && std::fabs(t.scale - scale) < 1e-4f &&
                t.alpha == q.alpha() && whole >= 1 && std::fabs(pitches - whole) < 1e-3f) {
                t.text.append(static_cast<size_t>(whole - 1), ' ');
                t.text.push_back(ch);
                lastX = x;
                continue;
            }
        }
        out.push_back({std::string(1, ch), x, y, scale, q.alpha()});
        lastX = x;
        mayJoin = true;
    }
    return out;
}
