# Writes INPUT as a NUL-terminated C array named SYMBOL into OUTPUT.
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," content "${content}")
file(WRITE ${OUTPUT} "/* Generated from ${INPUT}. */\nconst char ${SYMBOL}[] = {${content}0x00};\n")
