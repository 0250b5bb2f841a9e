// Class `text`: a 2D entity showing one line of text in a font, aligned on its origin, with an
// optional background box. Position, tint, picking and tooltips are the entity's.
#include <algorithm>
#include <memory>
#include <string>

#include "core/native.h"
#include "core/number_text.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/font.h"
#include "graphics/primitives.h"
#include "graphics/screen.h"

namespace vespra {

namespace {

// State of a text: the owned string (0 when empty), the colours, a counted font reference,
// alignments in -1..1, and the size and origin offset that layout caches for render.
struct TextState final : NativeState {
  StringHandle text = 0;  // owned
  uint32_t textColor = 0xFFFFFFFFu;
  uint32_t bgColor = 0;
  ObjectHandle textFont = 0;  // a counted reference
  int32_t halign = 0, valign = 0;
  int32_t textWidth = 0, textHeight = 0;
  int32_t offsetX = 0, offsetY = 0;
};

// Example: sign(-7) is -1, sign(0) is 0 and sign(42) is 1.
int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

// A negative alignment puts the origin at the left or top edge, 0 centres, and a positive one puts
// it at the right or bottom. Size 31 centred gives -15.
int32_t alignOffset(int32_t align, int32_t size) {
  if (align < 0) return 0;
  return align == 0 ? -(size / 2) : -size;
}

// Must run after any change of text, font or alignment, because render only uses these cached
// values. Without a font both sizes are 0.
void layout(Runtime& rt, TextState& t) {
  const FontState* f = fontState(rt, t.textFont);
  t.textWidth = f ? measureText(*f, rt.strings.get(t.text)) : 0;
  t.textHeight = f ? fontLineHeight(*f) : 0;
  t.offsetX = alignOffset(t.halign, t.textWidth);
  t.offsetY = alignOffset(t.valign, t.textHeight);
}

// The font a text is to use: the one given, or the system font for null. 0 with the error raised when
// there is none (a handle that is no font: 400; the system font's own error otherwise).
ObjectHandle fontToHold(NativeCall& c, ObjectHandle font) {
  if (!font) return systemFont(c.rt);
  if (!fontState(c.rt, font)) {
    c.raise(kErrBadHandle);
    return 0;
  }
  return font;
}

// The new font is counted before the old one is released, so reassigning the same font keeps it
// alive. An old handle that is no longer valid is not released.
void holdFont(Runtime& rt, TextState& t, ObjectHandle font) {
  rt.objects->addRef(font);
  const ObjectHandle old = t.textFont;
  t.textFont = font;
  if (old && rt.objects->valid(old)) rt.objects->release(old);
}

// Releases the half-built object and returns 0 to the script. Code 0 means the error is already
// raised, as fontToHold does.
int32_t failConstruction(NativeCall& c, int32_t code) {
  if (code) c.raise(code);
  c.rt.objects->release(c.self);
  c.returnInt(0);
  return 0;
}

// The font is resolved before any state exists, and the new string is made before the old one is
// freed. An empty text is stored as handle 0 with nothing allocated.
int32_t construct(NativeCall& c, ObjectHandle fontArg, std::string_view text) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r) return failConstruction(c, kErrBadHandle);
  const ObjectHandle font = fontToHold(c, fontArg);
  if (!font) return failConstruction(c, 0);
  if (!r->native) r->native = std::make_unique<TextState>();
  // A state of another class on this record fails the construction with denied.
  auto* t = dynamic_cast<TextState*>(r->native.get());
  if (!t) return failConstruction(c, kErrDenied);
  const StringHandle s = text.empty() ? 0 : c.rt.strings.createFrom(text);
  if (!text.empty() && !s) return failConstruction(c, kErrOutOfMemory);
  c.rt.strings.free(t->text);
  t->text = s;
  holdFont(c.rt, *t, font);
  layout(c.rt, *t);
  return 0;
}

int32_t constructText(NativeCall& c) { return construct(c, 0, c.textArg(1)); }
int32_t constructFontText(NativeCall& c) { return construct(c, c.objectArg(1), c.textArg(2)); }

TextState* stateOf(NativeCall& c) {
  auto* t = c.rt.objects->nativeAs<TextState>(c.self);
  if (!t) c.raise(kErrBadHandle);
  return t;
}

// An existing string handle is rewritten in place. When creation fails the text stays 0 with the
// error raised, and layout runs in every case.
void setText(NativeCall& c, TextState& t, std::string_view text) {
  if (text.empty()) {
    c.rt.strings.free(t.text);
    t.text = 0;
  } else if (t.text) {
    c.rt.strings.set(t.text, text);
  } else if (!(t.text = c.rt.strings.createFrom(text))) {
    c.raise(kErrOutOfMemory);
  }
  layout(c.rt, t);
}

int32_t settext(NativeCall& c) {
  // Copied to a std::string first, as constructFromFile does with its path, so the text stays put
  // while strings are made or changed.
  if (TextState* t = stateOf(c)) setText(c, *t, std::string(c.textArg(1)));
  return 0;
}

int32_t gettext(NativeCall& c) {
  if (TextState* t = stateOf(c)) c.returnText(c.rt.strings.get(t->text));
  return 0;
}

int32_t setnumber(NativeCall& c) {
  // Stores the number's text form with kFloatDigits digits. getnumber parses whatever text is
  // stored, including text set through settext.
  if (TextState* t = stateOf(c)) setText(c, *t, numberToText(c.floatArg(1), kFloatDigits));
  return 0;
}

int32_t getnumber(NativeCall& c) {
  if (TextState* t = stateOf(c)) c.returnFloat(textToNumber(c.rt.strings.get(t->text)));
  return 0;
}

// The script's int is cast to uint32, keeping its bits.
template <uint32_t TextState::*Field>
int32_t setColour(NativeCall& c) {
  if (TextState* t = stateOf(c)) t->*Field = static_cast<uint32_t>(c.intArg(1));
  return 0;
}

// auto lets one getter serve both the uint32 colours and the int32 fields.
template <auto Field>
int32_t getField(NativeCall& c) {
  if (TextState* t = stateOf(c)) c.returnInt(static_cast<int32_t>(t->*Field));
  return 0;
}

int32_t setfont(NativeCall& c) {
  TextState* t = stateOf(c);
  if (!t) return 0;
  const ObjectHandle font = fontToHold(c, c.objectArg(1));
  if (!font) return 0;
  holdFont(c.rt, *t, font);
  layout(c.rt, *t);
  return 0;
}

// Returns a counted reference for the caller; a font handle that is no longer valid gives 0.
int32_t getfont(NativeCall& c) {
  TextState* t = stateOf(c);
  if (!t) return 0;
  const ObjectHandle f = c.rt.objects->valid(t->textFont) ? t->textFont : 0;
  c.returnInt(static_cast<int32_t>(f ? c.rt.objects->addRef(f) : 0));
  return 0;
}

// Any int is reduced to -1, 0 or 1 before layout runs again.
template <int32_t TextState::*Field>
int32_t setAlign(NativeCall& c) {
  if (TextState* t = stateOf(c)) {
    t->*Field = sign(c.intArg(1));
    layout(c.rt, *t);
  }
  return 0;
}

int32_t render(NativeCall& c) {
  TextState* t = stateOf(c);
  if (!t || !screenOpen()) return 0;
  // The background is drawn only when its alpha byte is non-zero. The box pads the text by 8
  // pixels at the sides and 6 above and below, centred on y 0 whatever the vertical alignment.
  // Example: height 20, offsetX -50 and width 100 give -58, -16 to 58, 16.
  if (t->bgColor >> 24) {
    sendColour(t->bgColor);
    const int32_t half = t->textHeight / 2;
    drawFilledRect2d(t->offsetX - 8, -half - 6, t->offsetX + t->textWidth + 8, half + 6);
  }
  const FontState* f = fontState(c.rt, t->textFont);
  if (f && (t->textColor >> 24)) {
    sendColour(t->textColor);
    drawText(*f, t->offsetX, t->offsetY, c.rt.strings.get(t->text));
  }
  return 0;
}

// The font field is cleared before the release, so the state never keeps a released handle.
// nativeAs raises nothing when the state is gone.
int32_t freeText(NativeCall& c) {
  auto* t = c.rt.objects->nativeAs<TextState>(c.self);
  if (!t) return 0;
  const ObjectHandle font = t->textFont;
  t->textFont = 0;
  if (font && c.rt.objects->valid(font)) c.rt.objects->release(font);
  c.rt.strings.free(t->text);
  t->text = 0;
  return 0;
}

// getwidth and getheight give the size that layout cached.
const NativeBindings kBindings{
    {"text", ":constructor(string)", constructText},
    {"text", ":constructor(font,string)", constructFontText},
    {"text", ":settext(string)", settext},
    {"text", "string:gettext()", gettext},
    {"text", ":setnumber(float)", setnumber},
    {"text", "float:getnumber()", getnumber},
    {"text", ":setcolor(int)", setColour<&TextState::textColor>},
    {"text", "int:getcolor()", getField<&TextState::textColor>},
    {"text", ":setbgcolor(int)", setColour<&TextState::bgColor>},
    {"text", "int:getbgcolor()", getField<&TextState::bgColor>},
    {"text", ":setfont(font)", setfont},
    {"text", "font:getfont()", getfont},
    {"text", ":halign(int)", setAlign<&TextState::halign>},
    {"text", "int:gethalign()", getField<&TextState::halign>},
    {"text", ":valign(int)", setAlign<&TextState::valign>},
    {"text", "int:getvalign()", getField<&TextState::valign>},
    {"text", "int:getwidth()", getField<&TextState::textWidth>},
    {"text", "int:getheight()", getField<&TextState::textHeight>},
    {"text", ":render()", render},
    {"text", ":free()", freeText},
};

}  // namespace

}  // namespace vespra
