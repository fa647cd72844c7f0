# The built player on the built sample data, one case per ctest entry: each run's console log (standard output and
# error in one file, WORK/<run>.log) is checked for its lines, their order and the exit status.
#   cmake -DCASE=<name> -DPLAYER=<player> -DBUILDER=<data builder> -DAPP=<application folder>
#         -DSAMPLES=<Samples/Player> -DWORK=<scratch folder> -DSOURCE=<repository> -P PlayerRun.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var CASE PLAYER BUILDER APP SAMPLES WORK SOURCE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PlayerRun.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Runs the player with the arguments; sets <name>_RC and <name>_LOG in the caller. Its preferences and caches go to
# WORK/<name>-home, not to the user's folders.
function(run_player name)
  set(log_file ${WORK}/${name}.log)
  set(home ${WORK}/${name}-home)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${home}/data XDG_CACHE_HOME=${home}/cache
      ${PLAYER} -batchmode ${ARGN}
    OUTPUT_FILE ${log_file} ERROR_FILE ${log_file}
    RESULT_VARIABLE rc TIMEOUT 90)
  file(READ ${log_file} log)
  set(${name}_RC "${rc}" PARENT_SCOPE)
  set(${name}_LOG "${log}" PARENT_SCOPE)
endfunction()

function(fail name text)
  message(FATAL_ERROR "${name}: ${text}\n--- log (${WORK}/${name}.log) ---\n${${name}_LOG}")
endfunction()

function(expect_status name status)
  if(NOT "${${name}_RC}" STREQUAL "${status}")
    fail(${name} "exit status '${${name}_RC}', expected ${status}")
  endif()
endfunction()

# Every text appears, each after the one before it.
function(expect_in_order name)
  set(rest "${${name}_LOG}")
  foreach(text IN LISTS ARGN)
    string(FIND "${rest}" "${text}" at)
    if(at EQUAL -1)
      fail(${name} "missing, or not in order: '${text}'")
    endif()
    string(LENGTH "${text}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endforeach()
endfunction()

function(expect_absent name text)
  string(FIND "${${name}_LOG}" "${text}" at)
  if(NOT at EQUAL -1)
    fail(${name} "unexpected: '${text}'")
  endif()
endfunction()

function(expect_count name text count)
  set(rest "${${name}_LOG}")
  set(found 0)
  string(LENGTH "${text}" length)
  while(TRUE)
    string(FIND "${rest}" "${text}" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR found "${found} + 1")
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endwhile()
  if(NOT found EQUAL count)
    fail(${name} "'${text}' appears ${found} times, expected ${count}")
  endif()
endfunction()

# A crash shows as a signal name or a status above 1; a refusal as 1, a finished run as 0.
function(expect_no_crash name)
  if(NOT "${${name}_RC}" MATCHES "^[01]$")
    fail(${name} "the player did not end in order (status '${${name}_RC}')")
  endif()
endfunction()

# A copy of the built data folder to change.
function(copy_data_folder folder)
  file(MAKE_DIRECTORY ${folder})
  foreach(file mainData level0 sharedassets0.assets sharedassets1.assets)
    file(COPY_FILE ${APP}/Data/${file} ${folder}/${file})
  endforeach()
  file(COPY ${APP}/Data/Managed DESTINATION ${folder})
endfunction()

# A copy of the built data folder whose "mainData" is built from the given description.
function(data_folder_with_main_data folder description)
  copy_data_folder(${folder})
  file(WRITE ${WORK}/mainData.json "${description}")
  execute_process(COMMAND ${BUILDER} build ${WORK}/mainData.json ${folder}/mainData RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the changed mainData failed")
  endif()
endfunction()

# The first `size` bytes of the file (sizes past its end keep it whole).
function(truncate_file path size)
  execute_process(COMMAND head -c ${size} ${path} OUTPUT_FILE ${path}.part RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot truncate ${path}")
  endif()
  file(RENAME ${path}.part ${path})
endfunction()

set(ENGINE_VERSION_LINE "Initialize engine version: 4.3.4f1 (e444f76e01cd)")
set(MANAGED "${APP}/Data/Managed")
set(RUNTIME_LINES "Mono path[0] = '${MANAGED}'" "Mono config path = '${MANAGED}'" "Begin MonoManager ReloadAssembly"
  "Loading ${MANAGED}/CorvaneEngine.dll into Corvane Child Domain"
  "Loading ${MANAGED}/Assembly-CSharp-firstpass.dll into Corvane Child Domain"
  "Loading ${MANAGED}/Assembly-CSharp.dll into Corvane Child Domain"
  "- Completed reload, in ")
set(TITLE_LOADED "Player: loaded level 0 \"Title\" (mainData)")
set(ARENA_LOADED "Player: loaded level 1 \"Arena\" (level0)")

if(CASE STREQUAL "SampleRun")
  # What scripts/run-player does, on the virtual clock.
  run_player(sample -virtual-clock -events ${APP}/DefaultEvents.txt)
  expect_status(sample 0)
  expect_in_order(sample ${RUNTIME_LINES} "${TITLE_LOADED}")
  # Index 1 (the editor's assembly) is never loaded in the player.
  expect_absent(sample "CorvaneEditor.dll")
  expect_in_order(sample
    "${ENGINE_VERSION_LINE}" "${TITLE_LOADED}"
    "Player: tick 15: pause" "-> applicationWillResignActive()"
    "Player: tick 30: resume" "-> applicationDidBecomeActive()"
    "Player: tick 45: load-level Arena" "UnloadTime: " "${ARENA_LOADED}"
    "Player: tick 60: load-level-index 0" "UnloadTime: " "${TITLE_LOADED}"
    "Player: tick 75: quit" "Player: quitting after")
  # The first level replaces nothing: one unload for each of the two later loads.
  expect_count(sample "UnloadTime: " 2)
  expect_count(sample "${ENGINE_VERSION_LINE}" 1)
  expect_absent(sample "error")

elseif(CASE STREQUAL "BrokenEngineAssembly")
  # An engine assembly that is no image: both messages, no reload completed, and the player still runs its levels.
  copy_data_folder(${WORK}/Data)
  file(WRITE ${WORK}/Data/Managed/CorvaneEngine.dll "not an assembly")
  file(WRITE ${WORK}/quit.txt "3 quit\n")
  run_player(broken -virtual-clock -data-folder ${WORK}/Data -events ${WORK}/quit.txt)
  expect_status(broken 0)
  expect_in_order(broken "Begin MonoManager ReloadAssembly" "Failed loading assembly Managed/CorvaneEngine.dll"
    "Loading script assembly \"Managed/CorvaneEngine.dll\" failed!" "${TITLE_LOADED}" "Player: quitting after")
  expect_absent(broken "- Completed reload")
  expect_absent(broken "Assembly-CSharp.dll into")

elseif(CASE STREQUAL "AssemblyOutsideManaged")
  # "mainData" names an assembly outside "Managed": refused with its name, never opened; the others load.
  file(READ ${SAMPLES}/mainData.json description)
  string(REPLACE "\"Assembly-CSharp.dll\"]" "\"../level0\", \"Assembly-CSharp.dll\"]" description "${description}")
  data_folder_with_main_data(${WORK}/Data "${description}")
  file(WRITE ${WORK}/quit.txt "3 quit\n")
  run_player(outside -virtual-clock -data-folder ${WORK}/Data -events ${WORK}/quit.txt)
  expect_status(outside 0)
  expect_in_order(outside "Assembly name \"../level0\" is not a plain file name inside Managed; not loaded"
    "Begin MonoManager ReloadAssembly"
    "Assembly-CSharp.dll into Corvane Child Domain" "- Completed reload, in ")
  expect_absent(outside "level0 into")

elseif(CASE STREQUAL "PauseSkipsFrames")
  # Two start-up frames, ticks 1-4, no frames for the paused ticks 5-14, ticks 15-20 (the quit's frame included).
  file(WRITE ${WORK}/pause.txt "5 pause\n15 resume\n20 quit\n")
  run_player(pause -virtual-clock -events ${WORK}/pause.txt)
  expect_status(pause 0)
  expect_in_order(pause "-> applicationWillResignActive()" "-> applicationDidBecomeActive()"
    "Player: quitting after 12 frames")
  # Pausing wrote the preferences to disk.
  if(NOT EXISTS ${WORK}/pause-home/data/Corvane/Documents/Preferences/UserDefaults.prefs)
    fail(pause "no preferences file was written")
  endif()
  # A quit asked for while paused waits for the first frame after the resume, as a script's would.
  file(WRITE ${WORK}/quitpaused.txt "3 pause\n4 quit\n8 resume\n")
  run_player(quitpaused -virtual-clock -events ${WORK}/quitpaused.txt)
  expect_status(quitpaused 0)
  expect_in_order(quitpaused "Player: tick 4: quit" "Player: tick 8: resume" "Player: quitting after 5 frames")
  # Pausing twice and resuming twice: the engine changes state once each way.
  file(WRITE ${WORK}/twice.txt "2 pause\n3 pause\n4 resume\n5 resume\n6 quit\n")
  run_player(twice -virtual-clock -events ${WORK}/twice.txt)
  expect_status(twice 0)
  expect_in_order(twice "Player: quitting after 6 frames")

elseif(CASE STREQUAL "NoMainData")
  file(MAKE_DIRECTORY ${WORK}/Empty)
  run_player(nomain -virtual-clock -frames 5 -data-folder ${WORK}/Empty)
  expect_status(nomain 1)
  expect_in_order(nomain "No mainData file was found, quitting player!\n" "   engine intialization failed\n")
  expect_absent(nomain "Initialize engine version")

elseif(CASE STREQUAL "MissingPreloadManager")
  # The sample's "mainData" without its quality settings, one of the five managers start-up reads first.
  file(READ ${SAMPLES}/mainData.json description)
  string(JSON count LENGTH "${description}" objects)
  math(EXPR last "${count} - 1")
  set(removed FALSE)
  foreach(i RANGE ${last})
    string(JSON class GET "${description}" objects ${i} class)
    if(class STREQUAL "QualitySettings")
      string(JSON description REMOVE "${description}" objects ${i})
      set(removed TRUE)
      break()
    endif()
  endforeach()
  if(NOT removed)
    message(FATAL_ERROR "the sample mainData has no QualitySettings to leave out")
  endif()
  data_folder_with_main_data(${WORK}/Data "${description}")
  run_player(nopreload -virtual-clock -frames 5 -data-folder ${WORK}/Data)
  expect_status(nopreload 1)
  expect_in_order(nopreload "PlayerInitEngineNoGraphics settings: " "   engine intialization failed\n")
  expect_absent(nopreload "Initialize engine version")

elseif(CASE STREQUAL "DuplicateGlobalManager")
  # A second tag manager in "mainData": the managers loaded after the device report it, and start-up stops there.
  file(READ ${SAMPLES}/mainData.json description)
  string(JSON count LENGTH "${description}" objects)
  string(JSON description SET "${description}" objects ${count} "{\"class\": \"TagManager\"}")
  data_folder_with_main_data(${WORK}/Data "${description}")
  run_player(duplicate -virtual-clock -frames 5 -data-folder ${WORK}/Data)
  expect_status(duplicate 1)
  expect_in_order(duplicate "${ENGINE_VERSION_LINE}"
    "PlayerInitEngineGraphics: PlayerLoadGlobalManagers:  Too many instances of TagManager"
    "   gfx intialization failed\n")
  expect_absent(duplicate "Player: loaded level")

elseif(CASE STREQUAL "TruncatedLevel")
  file(SIZE ${APP}/Data/level0 level_size)
  math(EXPR half "${level_size} / 2")
  file(WRITE ${WORK}/events.txt "2 load-level Arena\n6 load-level-index 0\n9 quit\n")
  set(run 0)
  # Cut inside the header, inside the object table and inside the object data; the shared assets too.
  foreach(cut 10 60 ${half})
    math(EXPR run "${run} + 1")
    copy_data_folder(${WORK}/Data${run})
    truncate_file(${WORK}/Data${run}/level0 ${cut})
    run_player(level${run} -virtual-clock -frames 30 -data-folder ${WORK}/Data${run} -events ${WORK}/events.txt)
    expect_no_crash(level${run})
    expect_in_order(level${run} "${TITLE_LOADED}" "Player: tick 2: load-level Arena" "Player: tick 9: quit")
  endforeach()
  copy_data_folder(${WORK}/DataShared)
  file(SIZE ${APP}/Data/sharedassets1.assets shared_size)
  math(EXPR shared_half "${shared_size} / 2")
  truncate_file(${WORK}/DataShared/sharedassets1.assets ${shared_half})
  run_player(shared -virtual-clock -frames 30 -data-folder ${WORK}/DataShared -events ${WORK}/events.txt)
  expect_no_crash(shared)
  expect_in_order(shared "${TITLE_LOADED}" "Player: tick 9: quit")
  # A "mainData" cut in half: start-up may refuse it, but in order.
  copy_data_folder(${WORK}/DataMain)
  file(SIZE ${APP}/Data/mainData main_size)
  math(EXPR main_half "${main_size} / 2")
  truncate_file(${WORK}/DataMain/mainData ${main_half})
  run_player(main -virtual-clock -frames 30 -data-folder ${WORK}/DataMain)
  expect_no_crash(main)

elseif(CASE STREQUAL "UnknownLevel")
  file(WRITE ${WORK}/events.txt "2 load-level Nowhere\n3 load-level-index 7\n4 load-level arena\n8 quit\n")
  run_player(unknown -virtual-clock -events ${WORK}/events.txt)
  expect_status(unknown 0)
  expect_in_order(unknown
    "Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings."
    "Level '' (7) couldn't be loaded because it has not been added to the build settings."
    # Names are matched without regard to letter case.
    "Player: tick 4: load-level arena" "UnloadTime: " "${ARENA_LOADED}" "Player: tick 8: quit")
  expect_count(unknown "UnloadTime: " 1)

elseif(CASE STREQUAL "FrameLimit")
  run_player(limit -virtual-clock -frames 10)
  expect_status(limit 0)
  expect_in_order(limit "${TITLE_LOADED}" "Player: 10 ticks done" "-> applicationWillTerminate()")
  # On the steady clock too (three ticks, a tenth of a second).
  run_player(steady -frames 3)
  expect_status(steady 0)
  expect_in_order(steady "steady clock" "Player: 3 ticks done" "-> applicationWillTerminate()")

elseif(CASE STREQUAL "TerminationSignal")
  # SIGTERM to a player that would run until a quit: it shuts down in order between two ticks.
  set(log_file ${WORK}/signal.log)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/signal-home/data
      XDG_CACHE_HOME=${WORK}/signal-home/cache
      sh -c "\"$0\" -batchmode -frames 0 & pid=$!; sleep 1; kill -TERM $pid; wait $pid" ${PLAYER}
    OUTPUT_FILE ${log_file} ERROR_FILE ${log_file} RESULT_VARIABLE signal_RC TIMEOUT 60)
  file(READ ${log_file} signal_LOG)
  expect_status(signal 0)
  expect_in_order(signal "${TITLE_LOADED}" "Player: termination requested at tick "
    "-> applicationWillTerminate()")

elseif(CASE STREQUAL "BadEventFile")
  file(WRITE ${WORK}/events.txt "# fine\n1 pause\n2 explode\n3 quit\n")
  run_player(badevents -virtual-clock -events ${WORK}/events.txt)
  expect_status(badevents 1)
  expect_in_order(badevents "${WORK}/events.txt:3: unknown event 'explode'")
  expect_absent(badevents "Initialize engine version")
  run_player(noevents -virtual-clock -events ${WORK}/missing.txt)
  expect_status(noevents 1)
  expect_in_order(noevents "${WORK}/missing.txt: the event file cannot be read")

elseif(CASE STREQUAL "Frames")
  # One PNG of the screen size per presented frame: the second start-up frame and one per tick; each shows the
  # shell's clear colour (the device draws nothing yet). Decoded by Python's zlib and struct.
  run_player(frames -virtual-clock -frames 3 -screen 64x40 -write-frames ${WORK}/frames)
  expect_status(frames 0)
  expect_absent(frames "OpenGLES error")
  file(GLOB written ${WORK}/frames/*.png)
  list(LENGTH written count)
  if(NOT count EQUAL 4)
    fail(frames "${count} frames written, expected 4")
  endif()
  foreach(index 00000 00001 00002 00003)
    execute_process(COMMAND python3 ${SOURCE}/Classes/Tests/check_png.py ${WORK}/frames/frame-${index}.png 64 40
        51 76 128 255 RESULT_VARIABLE rc OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0)
      fail(frames "frame ${index}: ${out}")
    endif()
  endforeach()
  run_player(badscreen -screen 0x40)
  expect_status(badscreen 1)
  expect_in_order(badscreen "Player: -screen needs <width>x<height> with each from 1 to 16384, got '0x40'")

elseif(CASE STREQUAL "NoXServer")
  set(log_file ${WORK}/nox.log)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:4093 XDG_DATA_HOME=${WORK}/nox-home/data
      XDG_CACHE_HOME=${WORK}/nox-home/cache ${PLAYER} -batchmode -window -frames 2
    OUTPUT_FILE ${log_file} ERROR_FILE ${log_file} RESULT_VARIABLE nox_RC TIMEOUT 60)
  file(READ ${log_file} nox_LOG)
  expect_status(nox 1)
  expect_in_order(nox "Player: -window needs an X server, and none answers at DISPLAY ':4093'")
  expect_absent(nox "Initialize engine version")

elseif(CASE STREQUAL "BadFlag")
  run_player(badflag -frames ten)
  expect_status(badflag 1)
  expect_in_order(badflag "Player: -frames needs a whole number of ticks from 0 to 2147483647, got 'ten'")
  expect_absent(badflag "Initialize engine version")

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
