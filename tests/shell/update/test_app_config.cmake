# Writes the application configuration of a test build as a C array named vost_app_config_text:
# web/app.config.json with another version, a loopback feed and a test key.
#   -DINPUT=app.config.json -DOUTPUT=file.c -DVERSION=x.y.z -DENDPOINT=url -DPUBLIC_KEY_FILE=key.pub
file(READ ${INPUT} config)
execute_process(COMMAND base64 -w0 ${PUBLIC_KEY_FILE} OUTPUT_VARIABLE key RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot encode ${PUBLIC_KEY_FILE}")
endif()
string(JSON config SET "${config}" version "\"${VERSION}\"")
string(JSON config SET "${config}" updater endpoints "[\"${ENDPOINT}\"]")
string(JSON config SET "${config}" updater publicKey "\"${key}\"")
string(HEX "${config}" content)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," content "${content}")
file(WRITE ${OUTPUT} "/* Test build configuration. */\nconst char vost_app_config_text[] = {${content}0x00};\n")
