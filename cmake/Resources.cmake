# Everything embedded in the plug-in. The two Inter fonts from Debian's fonts-inter
# package and the factory presets are small and go into every binary (halcyon_binary_data,
# namespace BinaryData). The generated artwork (see tools/artgen) is most of the size and
# is needed only by what draws the editor, so it is one shared library,
# halcyon_artwork_library (libhalcyon-artwork.so; namespace HalcyonArtwork, header ArtworkData.h), which every such binary finds beside
# itself: the package installs it once.
# JUCE derives each identifier from the file name, so the staged file names are chosen to
# give the identifiers the code uses.

set(HALCYON_RESOURCE_STAGE "${CMAKE_BINARY_DIR}/resources")

set(HALCYON_INTER_DIR "/usr/share/fonts/opentype/inter" CACHE PATH "Folder holding Inter-Light.otf and Inter-Medium.otf")
foreach(pair "Inter-Light.otf:KXFontInterLight.otf" "Inter-Medium.otf:KXFontInterMedium.otf")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(NOT EXISTS "${HALCYON_INTER_DIR}/${from}")
        message(FATAL_ERROR "${HALCYON_INTER_DIR}/${from} is missing: run scripts/install-deps.sh (package fonts-inter)")
    endif()
    configure_file("${HALCYON_INTER_DIR}/${from}" "${HALCYON_RESOURCE_STAGE}/fonts/${to}" COPYONLY)
    list(APPEND HALCYON_FONT_FILES "${HALCYON_RESOURCE_STAGE}/fonts/${to}")
endforeach()

file(GLOB HALCYON_PRESET_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/presets/*.preset")

juce_add_binary_data(halcyon_binary_data
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${HALCYON_FONT_FILES} ${HALCYON_PRESET_FILES})

# The generated pictures (HALCYON_ARTWORK_FILES).
include(Artwork)

juce_add_binary_data(halcyon_artwork_data
    HEADER_NAME ArtworkData.h
    NAMESPACE HalcyonArtwork
    SOURCES ${HALCYON_ARTWORK_FILES})
# The library exports the pictures; everything else of ours stays hidden.
set_target_properties(halcyon_artwork_data PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)

add_library(halcyon_artwork_library SHARED "${CMAKE_CURRENT_SOURCE_DIR}/resources/ArtworkLibrary.cpp")
target_link_libraries(halcyon_artwork_library PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,halcyon_artwork_data>")
target_include_directories(halcyon_artwork_library INTERFACE "$<TARGET_PROPERTY:halcyon_artwork_data,INTERFACE_INCLUDE_DIRECTORIES>")
set_target_properties(halcyon_artwork_library PROPERTIES OUTPUT_NAME halcyon-artwork LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")

# A binary that draws the editor finds the artwork library beside itself ($ORIGIN), where
# a copy is put before it links (JUCE's LV2 step loads the plug-in right after the link),
# and, for a program in /usr/bin, in the package's private library folder.
set(HALCYON_PRIVATE_LIBRARY_DIR "lib/kx-halcyon-480-levelkeeper")
function(halcyon_use_artwork_library target)
    set_target_properties(${target} PROPERTIES
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN:$ORIGIN/../${HALCYON_PRIVATE_LIBRARY_DIR}")
    add_custom_command(TARGET ${target} PRE_LINK
        COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:${target}>"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:halcyon_artwork_library>" "$<TARGET_FILE_DIR:${target}>/"
        VERBATIM)
endfunction()
