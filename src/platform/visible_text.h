// Text from outside the program (a path, a cell of a file, an argument) as
// a message on a terminal shows it.
#ifndef KORVID_PLATFORM_VISIBLE_TEXT_H_
#define KORVID_PLATFORM_VISIBLE_TEXT_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvid {

// UTF-8 with each control character (C0, DEL, C1) written as its code
// point, e.g. <U+000A> for a line break, <U+001B> for an escape, and each
// byte that is not UTF-8 as <0xFF>; everything else as it is. Nothing in
// the text can then break the message's line or act on the terminal, and
// visible text stays as it is when made visible again.
std::string visibleText(std::string_view text);
std::string visiblePath(const std::filesystem::path& path);

// The character of `text` at `position` (a byte that is not UTF-8 counts as
// one) appended to `out` as visibleText writes it; the position after it.
std::size_t appendVisibleCharacter(std::string_view text, std::size_t position, std::string& out);

// "U+000A", "0xFF": a character's code point, a byte's value.
std::string codePointName(char32_t character);
std::string byteName(char byte);

}  // namespace korvid

#endif  // KORVID_PLATFORM_VISIBLE_TEXT_H_
