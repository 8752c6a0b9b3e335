# JUCE ships as source. It is compiled once, here, and its settings are passed on to whoever links it.
find_package(JUCE CONFIG REQUIRED)

add_library(juce STATIC)
target_link_libraries(juce PRIVATE juce::juce_gui_basics juce::juce_audio_devices)
fretgrove_link_packages(juce zlib libpng libjpeg)
target_compile_options(juce PRIVATE -w -g0)
target_compile_definitions(juce PRIVATE
    NDEBUG
    JUCE_JACK=1
    JUCE_JACK_CLIENT_NAME="Fretgrove"
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_CURL=0)
target_compile_definitions(juce INTERFACE $<TARGET_PROPERTY:juce,COMPILE_DEFINITIONS>)
target_include_directories(juce SYSTEM INTERFACE $<TARGET_PROPERTY:juce,INCLUDE_DIRECTORIES>)
