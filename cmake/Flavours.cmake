# The three deliverables are flavours of the same sources. Each flavour is a compile definition;
# code that differs between them tests TARVIK_FLAVOUR_* (see core/Flavour.h).
set(TARVIK_FLAVOURS WinVst3 WinAax MacVst3)

function(tarvik_flavour_definitions flavour out_var)
  if(flavour STREQUAL "WinVst3")
    set(${out_var} TARVIK_FLAVOUR_WIN_VST3=1 PARENT_SCOPE)
  elseif(flavour STREQUAL "WinAax")
    set(${out_var} TARVIK_FLAVOUR_WIN_AAX=1 PARENT_SCOPE)
  elseif(flavour STREQUAL "MacVst3")
    set(${out_var} TARVIK_FLAVOUR_MAC_VST3=1 PARENT_SCOPE)
  else()
    message(FATAL_ERROR "Unknown flavour ${flavour}")
  endif()
endfunction()

# The flavours that are VST3 modules.
function(tarvik_vst3_flavours out_var)
  set(vst3 ${TARVIK_FLAVOURS})
  list(FILTER vst3 INCLUDE REGEX "Vst3$")
  set(${out_var} ${vst3} PARENT_SCOPE)
endfunction()
