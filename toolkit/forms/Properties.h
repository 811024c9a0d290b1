// Readers of stored property values for the controls' ReadProperty: each
// raises EReadError "Error reading <name>.<property>: Invalid property
// value" when the value is of the wrong kind.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "toolkit/base/Bitmap.h"
#include "toolkit/base/Classes.h"
#include "toolkit/base/GraphicsObjects.h"
#include "toolkit/forms/FormReader.h"

namespace formprops {

[[noreturn]] void PropertyError(const TComponent& c, const std::string& name, const std::string& what);
bool AsBool(const TComponent& c, const std::string& name, const TPropValue& v);
int AsInt(const TComponent& c, const std::string& name, const TPropValue& v);
const std::string& AsString(const TComponent& c, const std::string& name, const TPropValue& v);
const std::string& AsIdent(const TComponent& c, const std::string& name, const TPropValue& v);
// The position of an identifier among the names of an enumeration.
int AsEnum(const TComponent& c, const std::string& name, const TPropValue& v, std::initializer_list<const char*> names);
// The identifiers of a set ([fsBold, fsItalic]) as the bits of a TSet of
// that enumeration (TSet::FromBits).
std::uint32_t AsSetBits(const TComponent& c, const std::string& name, const TPropValue& v,
                        std::initializer_list<const char*> names);
// A number or a colour name (clBtnFace).
TColor AsColor(const TComponent& c, const std::string& name, const TPropValue& v);
// A font's stored properties under a prefix: "<prefix>.Name", ".Height",
// ".Size", ".Color", ".Style" (a set of fsBold...) and ".Charset" (a number
// or ANSI_CHARSET, DEFAULT_CHARSET, SYMBOL_CHARSET, OEM_CHARSET), read
// into font; false for any other property. Controls read "Font" with it,
// non-visual components their own fonts ("HintFont").
bool ReadFont(const TComponent& c, const std::string& prefix, const std::string& name, const TPropValue& v,
              TFont& font);
// A glyph in the bitmap's stored form (TBitmap::ReadData).
void ReadGlyph(const TComponent& c, const std::string& name, const TPropValue& v, TBitmap& glyph);

}  // namespace formprops
