# The plug-in's own code, one static library per floor of source/ (docs/ARCHITECTURE.md).
# A floor links only the floors below it, and sees only their headers: each library's
# include root holds links to its own folders alone, so an include that climbs a floor
# finds no file and fails to build. The plug-in formats, tests, benchmarks and tools
# link halcyon_core, which is every floor.

set(HALCYON_FLOOR_ROOTS "${CMAKE_BINARY_DIR}/floors")

# The maker's web addresses. HALCYON_UPDATE_URL in the environment overrides
# the version document's address at run time; set empty, it turns the check off.
set(HALCYON_UPDATE_URL "https://kaleidobox.audio/updates/halcyon-480-levelkeeper.json" CACHE STRING "Version document the plug-in checks once per instance")
set(HALCYON_MANUAL_URL "https://kaleidobox.audio/manuals/halcyon-480-levelkeeper" CACHE STRING "Manual page the menu opens")
set(HALCYON_DOWNLOAD_URL "https://kaleidobox.audio/downloads/halcyon-480-levelkeeper" CACHE STRING "Download page the update dialog opens")

add_library(halcyon_definitions INTERFACE)
target_compile_definitions(halcyon_definitions INTERFACE
    HALCYON_VERSION_STRING="${HALCYON_VERSION}"
    HALCYON_UPDATE_URL="${HALCYON_UPDATE_URL}"
    HALCYON_MANUAL_URL="${HALCYON_MANUAL_URL}"
    HALCYON_DOWNLOAD_URL="${HALCYON_DOWNLOAD_URL}")

# halcyon_floor(NAME FOLDERS folder... LINKS library...): the library halcyon_NAME of the
# folders source/<folder>, which links (and sees the headers of) LINKS only.
function(halcyon_floor name)
    cmake_parse_arguments(FLOOR "" "" "FOLDERS;LINKS" ${ARGN})
    set(root "${HALCYON_FLOOR_ROOTS}/${name}")
    file(MAKE_DIRECTORY "${root}")
    set(sources)
    foreach(folder IN LISTS FLOOR_FOLDERS)
        file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/source/${folder}" "${root}/${folder}" SYMBOLIC)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${CMAKE_CURRENT_SOURCE_DIR}/source/${folder}/*.cpp"
            "${CMAKE_CURRENT_SOURCE_DIR}/source/${folder}/*.h")
        list(APPEND sources ${found})
    endforeach()
    add_library(halcyon_${name} STATIC ${sources})
    target_include_directories(halcyon_${name} PUBLIC "${root}")
    target_link_libraries(halcyon_${name} PUBLIC ${FLOOR_LINKS} PRIVATE juce::juce_recommended_warning_flags)
endfunction()

find_package(ZLIB REQUIRED)

halcyon_floor(dsp FOLDERS dsp LINKS halcyon_juce_dsp halcyon_definitions)
halcyon_floor(common FOLDERS common LINKS halcyon_juce halcyon_binary_data halcyon_definitions)
halcyon_floor(presets FOLDERS presets LINKS halcyon_common)
halcyon_floor(update FOLDERS update LINKS halcyon_common)
halcyon_floor(artwork FOLDERS artwork LINKS halcyon_common halcyon_artwork_library ZLIB::ZLIB)
halcyon_floor(processor FOLDERS processor LINKS halcyon_dsp halcyon_presets halcyon_update)
halcyon_floor(gui FOLDERS chrome editor LINKS halcyon_processor halcyon_artwork)

# The block math compiled for AVX2, chosen at run time on CPUs that have it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/source/dsp/math/BlockMathWide.cpp" TARGET_DIRECTORY halcyon_dsp PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
else()
    get_target_property(dsp_sources halcyon_dsp SOURCES)
    list(FILTER dsp_sources EXCLUDE REGEX "/BlockMathWide\\.cpp$")
    set_target_properties(halcyon_dsp PROPERTIES SOURCES "${dsp_sources}")
endif()

# The processor makes its editor (createEditor is defined on the editor's floor, so that
# the processor never includes it): a link, not a view of the editor's headers.
target_link_libraries(halcyon_processor INTERFACE $<LINK_ONLY:halcyon_gui>)

add_library(halcyon_core INTERFACE)
target_link_libraries(halcyon_core INTERFACE halcyon_gui)
