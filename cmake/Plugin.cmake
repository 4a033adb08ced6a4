# The plug-in formats. Their shared code holds only JUCE's small plug-in client
# glue; the processor and everything else comes from halcyon_core.

set(HALCYON_LV2_URI "https://kaleidobox.audio/plugins/halcyon-480-levelkeeper")

# The program that writes the LV2 bundle's description files after the link. JUCE makes its
# own only when no target of this name exists; ours runs the plug-in in a private home with
# the update check off (see tools/lv2-manifest/Main.cpp).
add_executable(juce_lv2_helper "${CMAKE_CURRENT_SOURCE_DIR}/tools/lv2-manifest/Main.cpp")
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS})

juce_add_plugin(HalcyonLevelkeeper
    PRODUCT_NAME "KX Halcyon 480 Levelkeeper"
    COMPANY_NAME "Kaleidobox"
    COMPANY_WEBSITE "https://kaleidobox.audio"
    COMPANY_EMAIL "support@kaleidobox.audio"
    VERSION ${HALCYON_VERSION}
    PLUGIN_MANUFACTURER_CODE Kxbx
    PLUGIN_CODE Hl48
    FORMATS VST3 LV2 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    LV2URI "${HALCYON_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_link_libraries(HalcyonLevelkeeper PUBLIC halcyon_core)

# What JUCE 7's LV2 description cannot say (the compressor class, the units of the dB and %
# parameters, a version hosts call stable, a mailto: address) is amended after JUCE's own
# step has written it; POST_BUILD commands run in the order they were added.
add_library(halcyon_lv2_amendment STATIC "${CMAKE_CURRENT_SOURCE_DIR}/tools/lv2-manifest/TtlAmendment.cpp")
target_include_directories(halcyon_lv2_amendment PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tools/lv2-manifest")
add_executable(halcyon-lv2-amend "${CMAKE_CURRENT_SOURCE_DIR}/tools/lv2-manifest/Amend.cpp")
target_link_libraries(halcyon-lv2-amend PRIVATE halcyon_lv2_amendment halcyon_core)
set(HALCYON_LV2_UNITS INPUT=db OUTPUT=db OUTTRIM=db HPF=pc MIX=pc)
add_custom_command(TARGET HalcyonLevelkeeper_LV2 POST_BUILD
    COMMAND halcyon-lv2-amend "$<TARGET_FILE_DIR:HalcyonLevelkeeper_LV2>" lv2:CompressorPlugin ${HALCYON_LV2_UNITS}
    VERBATIM)
add_dependencies(HalcyonLevelkeeper_LV2 halcyon-lv2-amend)

# Debian's JUCE falls back to the product name as LV2 URI unless the URI is
# defined before its settings check; a plain name is no valid URI for hosts.
target_compile_definitions(HalcyonLevelkeeper PUBLIC JucePlugin_LV2URI="${HALCYON_LV2_URI}")

set(HALCYON_VST3_BUNDLE "${CMAKE_BINARY_DIR}/HalcyonLevelkeeper_artefacts/${CMAKE_BUILD_TYPE}/VST3/KX Halcyon 480 Levelkeeper.vst3")
set(HALCYON_LV2_BUNDLE "${CMAKE_BINARY_DIR}/HalcyonLevelkeeper_artefacts/${CMAKE_BUILD_TYPE}/LV2/KX Halcyon 480 Levelkeeper.lv2")

# The plug-in binaries export only their entry points.
foreach(format VST3 LV2)
    target_link_options(HalcyonLevelkeeper_${format} PRIVATE "LINKER:--exclude-libs,ALL")
endforeach()
foreach(format VST3 LV2 Standalone)
    halcyon_use_artwork_library(HalcyonLevelkeeper_${format})
endforeach()
