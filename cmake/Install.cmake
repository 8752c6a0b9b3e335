# The program looks for its resources in ../share/fretgrove/ from its own folder, so these two places are fixed.
install(TARGETS fretgrove RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_BINARY_DIR}/Resources/ DESTINATION share/fretgrove)

set(desktop_files ${PROJECT_SOURCE_DIR}/Resources/desktop)
install(FILES ${desktop_files}/fretgrove.desktop DESTINATION share/applications)
install(FILES ${desktop_files}/fretgrove.xml DESTINATION share/mime/packages)
install(FILES ${CMAKE_BINARY_DIR}/Resources/fretgrove.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/Resources/fretgrove.png DESTINATION share/icons/hicolor/256x256/apps)

# Tells the desktop of the file types. A packager, who installs under DESTDIR, does that on the user's machine. A tool
# that is missing is named, since without it the desktop opens none of the program's files with it.
install(CODE [[
    function(fretgrove_tell_desktop tool folder package)
        find_program(tool_path ${tool} NO_CACHE)
        if(NOT tool_path)
            message(WARNING "${tool} was not found, so the desktop does not know Fretgrove's files yet. "
                            "Install ${package}, then run: ${tool} ${folder}")
            return()
        endif()
        execute_process(COMMAND ${tool_path} ${folder} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
        if(failed)
            message(WARNING "${tool} ${folder} failed: ${errors}")
        endif()
    endfunction()
    if("$ENV{DESTDIR}" STREQUAL "")
        fretgrove_tell_desktop(update-mime-database "${CMAKE_INSTALL_PREFIX}/share/mime" shared-mime-info)
        fretgrove_tell_desktop(update-desktop-database "${CMAKE_INSTALL_PREFIX}/share/applications" desktop-file-utils)
    endif()
]])
