// INI ("private profile") files, read and written key by key the way the Windows service
// does it, on top of our own file layer.
//
// A file is lines of "[section]" headers, "key=value" entries and ";" comments, ended by CR LF,
// LF or CR. Section and key names match without regard to ASCII case, and blanks (Ctrl+Z
// among them) around names and values do not count. Only the first section of a name is
// looked at, and only the first entry of a key in it. Bytes of two-byte characters (lead
// bytes 0x81 to 0xFE; 0x80 is the euro sign on its own) are never taken for brackets, "=" or
// letters. A file that starts with the UTF-8 or the UTF-16LE byte-order mark is read and
// written in that encoding, converted from and to code page 936 at its edge.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/Text.h"

namespace tavelo {

// The value of `key` in `section` of the file at `path`. Anything missing (file, section,
// key or value) gives the empty text. The value ends at a zero byte, and then one pair of
// double or single quotation marks around it is dropped. The value is cut to at most `bufferSize` -
// 1 bytes, as a buffer of that size holds it with its terminating zero; the cut never splits a
// two-byte character.
Text GetPrivateProfileString(std::string_view section, std::string_view key, std::size_t bufferSize,
                             const Text& path);

// Sets `key` in `section` to `value`. An entry that exists keeps everything up to its "=" and
// gets the new value after it; a new entry "key=value" follows the last entry of the
// section; a missing section is added at the end of the file, and a missing file is created
// holding "[section]" and the entry. Every other byte of the file stays as it was. New lines
// end the way the file's first line ends, CR LF in a new file. Line breaks in `value` are
// written as blanks, so that a value cannot spill into further lines.
//
// The file is replaced as a whole through a temporary file (see WriteFileRefusingReadOnly):
// a write that fails leaves it as it was. False, with nothing changed, when the file is
// read-only or cannot be read or written, or when the section or key is empty or could not
// be read back (a key holding "=" or starting with "[" or ";", a section holding "]").
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const Text& path);

// Takes the line of `key` in `section` out of the file at `path`, its line end with it; every
// other byte stays as it was. True when the key is no longer there (also when it never was,
// or the file is missing); false, with nothing changed, when the file could not be read or
// written.
bool DeletePrivateProfileKey(std::string_view section, std::string_view key, const Text& path);

}  // namespace tavelo
