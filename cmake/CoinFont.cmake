# The counter font of the coin reward, res/coin/din-bold.ttf: a freely licensed bold font
# from Debian's fonts-dejavu-core (scripts/install-deps), copied into the resources by the
# build with its licence beside it (res/coin/din-bold.LICENSE). Neither is kept in the
# repository.
set(PLAYDOCK_COIN_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  CACHE FILEPATH "The TrueType font installed as res/coin/din-bold.ttf")
set(PLAYDOCK_COIN_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright
  CACHE FILEPATH "The licence of that font, installed as res/coin/din-bold.LICENSE")
foreach(file ${PLAYDOCK_COIN_FONT} ${PLAYDOCK_COIN_FONT_LICENSE})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: run scripts/install-deps (fonts-dejavu-core)")
  endif()
endforeach()

set(COIN_FONT_OUT ${PLAYDOCK_RESOURCE_DIR}/coin/din-bold.ttf)
set(COIN_FONT_LICENSE_OUT ${PLAYDOCK_RESOURCE_DIR}/coin/din-bold.LICENSE)
add_custom_command(
  OUTPUT ${COIN_FONT_OUT} ${COIN_FONT_LICENSE_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${PLAYDOCK_COIN_FONT} ${COIN_FONT_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${PLAYDOCK_COIN_FONT_LICENSE} ${COIN_FONT_LICENSE_OUT}
  DEPENDS ${PLAYDOCK_COIN_FONT} ${PLAYDOCK_COIN_FONT_LICENSE}
  COMMENT "Installing the coin counter font into res/coin/")
add_custom_target(playdock_coin_font ALL DEPENDS ${COIN_FONT_OUT} ${COIN_FONT_LICENSE_OUT})
