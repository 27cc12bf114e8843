# The sanitized build: clang instruments every target for coverage and runs it under ASan and
# UBSan; fuzz/ adds the fuzz targets themselves.
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
  message(FATAL_ERROR "The fuzz build needs clang 16 or newer (C++23 <expected> with libstdc++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# libstdc++ offers std::expected only when __cpp_concepts reports C++20 concepts in full; clang
# before 19 reports an older level although clang 16 implements what <expected> needs (P0848).
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-U__cpp_concepts>
                      $<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>)
endif()
