add_executable(fuzz_texgen ${CMAKE_CURRENT_LIST_DIR}/texgen_fuzz.cpp)
target_link_libraries(fuzz_texgen PRIVATE texgen)
target_link_options(fuzz_texgen PRIVATE -fsanitize=fuzzer)
