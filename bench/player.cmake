# The player: the worst seek (to the end, on the virtual clock). The page's figure is measured by
# bench/web/seek.mjs in Chromium.
add_executable(player_bench ${CMAKE_CURRENT_SOURCE_DIR}/player/seek_bench.cpp)
target_link_libraries(player_bench PRIVATE intro_warnings host_player core benchmark::benchmark)
target_compile_definitions(player_bench PRIVATE INTRO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
