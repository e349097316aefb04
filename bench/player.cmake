# The player: its seeks through the record store (to the end, and the worst of 200 random
# seeks). The page's figure is measured by bench/web/seek.mjs in Chromium.
add_executable(player_bench ${CMAKE_CURRENT_SOURCE_DIR}/player/seek_bench.cpp)
target_link_libraries(player_bench PRIVATE intro_warnings host_player records core benchmark::benchmark)
target_compile_definitions(player_bench PRIVATE INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
