add_executable(fuzz_synth ${CMAKE_CURRENT_LIST_DIR}/synth_fuzz.cpp)
target_link_libraries(fuzz_synth PRIVATE synth)
target_link_options(fuzz_synth PRIVATE -fsanitize=fuzzer)
