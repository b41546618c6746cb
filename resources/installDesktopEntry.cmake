# Run at install time: installs the desktop entry with the editor named by its installed path,
# so the menu starts it whether or not the install's bin folder is on the session's PATH.
# Needs POUDRELLE_DESKTOP_ENTRY (the entry to install) and POUDRELLE_DESKTOP_STAGING (a folder
# of the build tree to write the finished entry to).
set(_exec "${CMAKE_INSTALL_PREFIX}/bin/poudrelle")
if(_exec MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot name a program in \"${CMAKE_INSTALL_PREFIX}\"")
endif()
if(NOT _exec MATCHES "^[A-Za-z0-9/._+,:@=-]+$")
    # Quoted as the Exec key reads it: \ " ` $ escaped inside the quotes; then the key's
    # string escapes double each backslash again, and % is written %%.
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    foreach(_c "\"" "`" "$")
        string(REPLACE "${_c}" "\\${_c}" _exec "${_exec}")
    endforeach()
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
endif()
string(REPLACE "%" "%%" _exec "${_exec}")

file(READ "${POUDRELLE_DESKTOP_ENTRY}" _entry)
string(REGEX REPLACE "\nExec=poudrelle( %F)?\n" "\nExec=${_exec}\\1\n" _entry "${_entry}")
file(WRITE "${POUDRELLE_DESKTOP_STAGING}/poudrelle.desktop" "${_entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
    FILES "${POUDRELLE_DESKTOP_STAGING}/poudrelle.desktop")
