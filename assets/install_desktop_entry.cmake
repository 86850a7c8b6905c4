# Run at install time, by the install rules: writes the menu entry for the installed launcher
# and installs it. The launcher's path is known only now (`cmake --install --prefix` may choose
# another prefix than the build did), and it goes into the Exec line quoted, so that a prefix
# with spaces or shell characters names the launcher and nothing else.
#
# Expects QUILLO_DESKTOP_TEMPLATE (the .desktop.in file), QUILLO_DESKTOP_STAGING (where to
# write the entry before installing it), QUILLO_LAUNCHER_DIR and QUILLO_APPLICATIONS_DIR
# (install folders, relative to the prefix or absolute).

# One argument of an Exec line, quoted as the desktop entry rules ask: inside double quotes a
# backslash escapes ", `, $ and \; the key's own string escapes then double every backslash
# again; a literal % is written %%.
function(quillo_quote_exec_argument text result)
  if(text MATCHES "[\n\r\t]")
    message(FATAL_ERROR "Quillo: a menu entry cannot name the path '${text}': it holds a line "
                        "break or a tab. Install to another prefix.")
  endif()
  string(REPLACE "\\" "\\\\\\\\" text "${text}")
  string(REPLACE "\"" "\\\\\"" text "${text}")
  string(REPLACE "`" "\\\\`" text "${text}")
  string(REPLACE "\$" "\\\\\$" text "${text}")
  string(REPLACE "%" "%%" text "${text}")
  set(${result} "\"${text}\"" PARENT_SCOPE)
endfunction()

cmake_path(ABSOLUTE_PATH QUILLO_LAUNCHER_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
           NORMALIZE OUTPUT_VARIABLE launcher_dir)
if(launcher_dir MATCHES "%")
  # %% is the rule, but GLib looks the program up before it reads %% as %.
  message(WARNING "Quillo: the install path holds a %; desktops built on GLib (GNOME, Xfce) "
                  "will not start Quillo from the menu. Start it as ${launcher_dir}/quillo-launcher.")
endif()
quillo_quote_exec_argument("${launcher_dir}/quillo-launcher" QUILLO_DESKTOP_EXEC)
# One staging folder per destination, so that installs to two prefixes at once do not meet.
string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
cmake_path(GET QUILLO_DESKTOP_TEMPLATE STEM LAST_ONLY entry_name)
set(staged "${QUILLO_DESKTOP_STAGING}/${destination}/${entry_name}")
configure_file("${QUILLO_DESKTOP_TEMPLATE}" "${staged}" @ONLY)

cmake_path(ABSOLUTE_PATH QUILLO_APPLICATIONS_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
           NORMALIZE OUTPUT_VARIABLE applications_dir)
file(INSTALL DESTINATION "${applications_dir}" TYPE FILE
     FILES "${staged}")
