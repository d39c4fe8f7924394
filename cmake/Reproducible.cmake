# The same sources make the same bytes, wherever they and the build folder lie: file names
# in the debug information and in __FILE__ are written relative to the source folder, as
# dpkg-buildflags' -ffile-prefix-map has them in Debian's own builds, and the build folder's
# own path is dropped too (it names the compiler's working folder). The build folder may lie
# inside the source folder, so its map comes last: the compilers take the last one that fits.
# -Wdate-time warns of __DATE__ and __TIME__, which would stamp each build with its time.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.
                    -Wdate-time)
