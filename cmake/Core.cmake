# The plug-in's own code: processor, DSP, presets, editor, chrome, update check.
# Built once as a static library that the plug-in formats, tests, benchmarks
# and tools share.

file(GLOB_RECURSE HALCYON_CORE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.h")

add_library(halcyon_core STATIC ${HALCYON_CORE_SOURCES})
target_include_directories(halcyon_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_link_libraries(halcyon_core
    PUBLIC halcyon_juce halcyon_binary_data
    PRIVATE juce::juce_recommended_warning_flags)
target_compile_definitions(halcyon_core PUBLIC
    HALCYON_VERSION_STRING="${HALCYON_VERSION}")
