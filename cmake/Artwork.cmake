# Generated artwork: tools/artgen draws every picture into the build tree while
# the plug-in builds, and juce_add_binary_data embeds them. No picture is kept
# in the repository.
#
# The file names come from the generator's resource table, so the table stays
# the one place that lists them.

set(HALCYON_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork")
set(halcyon_artwork_table "${CMAKE_CURRENT_SOURCE_DIR}/tools/artgen/source/Catalogue.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${halcyon_artwork_table}")

file(STRINGS "${halcyon_artwork_table}" halcyon_artwork_rows REGEX "^ *\\{ \"[^\"]+\\.png\"")
set(HALCYON_ARTWORK_FILES)
foreach(row IN LISTS halcyon_artwork_rows)
    string(REGEX REPLACE "^ *\\{ \"([^\"]+\\.png)\".*$" "\\1" name "${row}")
    list(APPEND HALCYON_ARTWORK_FILES "${HALCYON_ARTWORK_DIR}/${name}")
endforeach()

# juce_add_binary_data insists that its inputs exist when CMake runs; until the
# generator has run once, empty stand-ins take their place. Ninja has never
# built them, so it still runs the generator before they are embedded.
file(MAKE_DIRECTORY "${HALCYON_ARTWORK_DIR}")
foreach(file IN LISTS HALCYON_ARTWORK_FILES)
    if(NOT EXISTS "${file}")
        file(TOUCH "${file}")
    endif()
endforeach()

# The Standalone's desktop icon, drawn with the rest but not embedded (the package installs it).
set(HALCYON_APP_ICON "${HALCYON_ARTWORK_DIR}/app-icon.png")

add_custom_command(OUTPUT ${HALCYON_ARTWORK_FILES} "${HALCYON_APP_ICON}"
    COMMAND $<TARGET_FILE:halcyon-artgen> "${HALCYON_ARTWORK_DIR}" "${HALCYON_INTER_DIR}"
    DEPENDS halcyon-artgen
    COMMENT "Drawing the plug-in artwork"
    VERBATIM)

# juce_add_binary_data makes its embedding step depend only on its list of
# inputs, not on the files themselves. Once it has been declared, make that
# step wait for the pictures and rerun when they change.
function(halcyon_embed_after_artwork)
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/juce_binarydata_halcyon_artwork_data/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${HALCYON_ARTWORK_FILES})
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL halcyon_embed_after_artwork)
