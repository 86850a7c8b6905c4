# Writes the Debian package's machine-readable copyright file (DEP-5) from LICENSE, so the
# licence text is kept in one place. Expects LICENSE_FILE and OUTPUT.
cmake_policy(SET CMP0007 NEW)  # keep the blank lines as list items
file(READ "${LICENSE_FILE}" license)
string(STRIP "${license}" license)
string(REPLACE ";" "\\;" license "${license}")
string(REPLACE "\n" ";" lines "${license}")
# LICENSE opens with its title, a blank line, the copyright line and a blank line.
list(SUBLIST lines 4 -1 text)
set(body "")
foreach(line IN LISTS text)
  if(line STREQUAL "")
    string(APPEND body " .\n")
  else()
    string(APPEND body " ${line}\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quillo
Upstream-Contact: Quillo developers <developers@quillo.invalid>

Files: *
Copyright: 2027 The Quillo developers
License: Expat

License: Expat
${body}")
