# Writes the lower-case hexadecimal SHA-256 of FILE into OUTPUT (no line feed).
file(SHA256 ${FILE} digest)
file(WRITE ${OUTPUT} "${digest}")
