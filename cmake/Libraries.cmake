find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Makes a static library of every source file in a folder and below it.
function(fretgrove_folder_library name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(NOT sources)
        set(sources ${CMAKE_BINARY_DIR}/empty.cpp)
        file(CONFIGURE OUTPUT ${sources} CONTENT "")
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PRIVATE warnings)
endfunction()

# Links a target to system libraries, named as pkg-config knows them.
function(fretgrove_link_packages target)
    foreach(package IN LISTS ARGN)
        pkg_check_modules(${package} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${package})
        target_link_libraries(${target} PRIVATE PkgConfig::${package})
    endforeach()
endfunction()

# Declares the library of the current folder of vavI/.
#   USES      the folders whose classes it calls
#   PACKAGES  the system libraries that only its source files see
function(fretgrove_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "USES;PACKAGES")
    fretgrove_folder_library(${name} ${CMAKE_CURRENT_SOURCE_DIR})
    # Every library sees all of vavI/, so the build checks the order of the includes before it compiles any of them.
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/vavI)
    add_dependencies(${name} include_order)
    target_link_libraries(${name} PUBLIC ${ARG_USES} Threads::Threads ${CMAKE_DL_LIBS})
    fretgrove_link_packages(${name} ${ARG_PACKAGES})
endfunction()
