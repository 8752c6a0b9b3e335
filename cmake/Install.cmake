# The program looks for its resources in ../share/fretgrove/ from its own folder, so these two places are fixed.
install(TARGETS fretgrove RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_BINARY_DIR}/Resources/ DESTINATION share/fretgrove)

set(desktop_files ${PROJECT_SOURCE_DIR}/Resources/desktop)
install(FILES ${desktop_files}/fretgrove.desktop DESTINATION share/applications)
install(FILES ${desktop_files}/fretgrove.xml DESTINATION share/mime/packages)
install(FILES ${CMAKE_BINARY_DIR}/Resources/fretgrove.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/Resources/fretgrove.png DESTINATION share/icons/hicolor/256x256/apps)

# Tells the desktop of the file types. A packager, who installs under DESTDIR, does that on the user's machine.
install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "")
        execute_process(COMMAND update-mime-database "${CMAKE_INSTALL_PREFIX}/share/mime" OUTPUT_QUIET ERROR_QUIET)
        execute_process(COMMAND update-desktop-database "${CMAKE_INSTALL_PREFIX}/share/applications" ERROR_QUIET)
    endif()
]])
