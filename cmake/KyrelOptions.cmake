# Compiler settings shared by every target of the project.
#
# Effects replay from a seed, so every build must give the same bits: no contraction of a multiply and an add
# into one rounding, no fast-math, no flush-to-zero.

add_library(kyrel_options INTERFACE)
target_compile_options(kyrel_options INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -ffp-contract=off -fno-fast-math>
  $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra -ffp-contract=off>)

option(KYREL_WERROR "Treat warnings as errors" OFF)
if(KYREL_WERROR)
  target_compile_options(kyrel_options INTERFACE -Werror)
endif()

set(KYREL_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(KYREL_SANITIZE)
  target_compile_options(kyrel_options INTERFACE
    -fsanitize=${KYREL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer
    $<$<CXX_COMPILER_ID:Clang>:-fsanitize=float-cast-overflow>)
  target_link_options(kyrel_options INTERFACE -fsanitize=${KYREL_SANITIZE}
    $<$<CXX_COMPILER_ID:Clang>:-fsanitize=float-cast-overflow>)
endif()

# A C program linked against a sanitized C++ library needs the C++ sanitizer runtimes too.
function(kyrel_c_host target)
  if(KYREL_SANITIZE)
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  endif()
endfunction()
