# The C++ string literal (quotes included) that stands for `value`: backslash,
# double quote and line breaks escaped, so any cache string compiles.
function(orvane_c_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Writes config.h into `dir` from the deployment values given after it
# (WECHAT_ID, API_BASE_URL, EXTRA_CA_FILE), the project's display name and version.
function(orvane_write_config_header dir)
  cmake_parse_arguments(V "" "WECHAT_ID;API_BASE_URL;EXTRA_CA_FILE" "" ${ARGN})
  orvane_c_string(CONFIG_APP_NAME "${ORVANE_DISPLAY_NAME}")
  orvane_c_string(CONFIG_APP_VERSION "${PROJECT_VERSION}")
  orvane_c_string(CONFIG_WECHAT_ID "${V_WECHAT_ID}")
  orvane_c_string(CONFIG_API_BASE_URL "${V_API_BASE_URL}")
  orvane_c_string(CONFIG_EXTRA_CA_FILE "${V_EXTRA_CA_FILE}")
  configure_file(${PROJECT_SOURCE_DIR}/config/config.h.in ${dir}/config.h @ONLY)
endfunction()
