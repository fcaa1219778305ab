#!/usr/bin/env node
// Compiles every "*_mgsdrv.txt" and "*_mgsdrv2.txt" in a folder with the MGSDRV MML compiler and
// plays the result through an emulation of the MSX sound chips. A text passes when it compiles,
// when every track's "#alloc" size holds what the compiler puts into that track, and when the song
// sounds and ends where the lengths written in the text say it does.
//
//   node check.js FOLDER
"use strict";

const fs = require("fs");
const path = require("path");

function loadPackages() {
  try {
    return { MGSC: require("mgsc-js").MGSC, ...require("libkss-js") };
  } catch (e) {
    console.error(`${e.message}\nThe compiler packages are missing: run \`make deps\` (npm ci in tests/mml).`);
    process.exit(2);
  }
}

const { MGSC, KSS, KSSPlay } = loadPackages();

const kRate = 11025;
const kStep = kRate / 20;  // 50 ms per measured block
const kAudibleRms = 8;

// The "#alloc" sizes by slot number.
function allocSizes(source) {
  const line = source.split(/\r?\n/).find((l) => l.startsWith("#alloc"));
  const sizes = new Map();
  if (!line) return sizes;
  for (const m of line.matchAll(/([0-9a-h])=(\d+)/g)) sizes.set(parseInt(m[1], 18), Number(m[2]));
  return sizes;
}

// The compiler's track report: "track :  n  ( alloc )  ( used )  ( free )".
function usedSizes(trackInfoText) {
  const used = new Map();
  for (const m of trackInfoText.matchAll(/track\s*:\s*(\d+)\s*\(\s*(\d+)\)\s*\(\s*(\d+)\)/g)) {
    used.set(Number(m[1]), Number(m[3]));
  }
  return used;
}

// Seconds of the longest track: every length written, in units of 192 per whole note.
function writtenSeconds(source) {
  const tempo = Number((source.match(/^#tempo (\d+)/m) || [])[1]);
  const units = new Map();
  for (const line of source.split(/\r?\n/)) {
    const m = line.match(/^([1-9a-h]) (.*)$/);
    if (!m) continue;
    const body = m[2]
      .replace(/l%\d+/g, "")
      .replace(/@e?\d+/g, "")
      .replace(/v[hcmsb]?\d+/g, "")
      .replace(/o\d/g, "")
      .replace(/k2/g, "");
    let total = units.get(m[1]) || 0;
    for (const n of body.matchAll(/(%?)(\d+)/g)) total += n[1] ? Number(n[2]) : 192 / Number(n[2]);
    units.set(m[1], total);
  }
  const longest = Math.max(0, ...units.values());
  return (longest * 60) / (48 * tempo);
}

// Plays until the song ends (the driver loops back to its start) or well past the expected end.
function play(mgs, expectedSeconds) {
  const kss = new KSS(mgs, "song.mgs");
  const player = new KSSPlay(kRate);
  player.setData(kss);
  player.reset(0, 0);
  const limit = expectedSeconds + 15;
  // Long rests are part of the songs: the player must not stop at a silence.
  player.setSilentLimit(Math.ceil(limit + 60) * 1000);
  let seconds = 0;
  let audible = 0;
  let ended = null;
  while (seconds < limit) {
    const samples = player.calc(kStep);
    let sum = 0;
    for (const s of samples) sum += s * s;
    if (Math.sqrt(sum / samples.length) > kAudibleRms) audible += kStep / kRate;
    seconds += kStep / kRate;
    if (player.getLoopCount() > 0 || player.getStopFlag() !== 0) {
      ended = seconds;
      break;
    }
  }
  player.release();
  kss.release();
  return { ended, audible };
}

function check(file) {
  const problems = [];
  const source = MGSC.decodeText(fs.readFileSync(file), "sjis");
  const result = MGSC.compile(source);
  if (!result.success) {
    const e = result.errorInfo || {};
    return [`does not compile: ${e.message} in line ${e.lineNumber}: ${e.lineText}`];
  }
  const alloc = allocSizes(source);
  for (const [slot, used] of usedSizes(result.trackInfoText)) {
    const size = alloc.get(slot) || 0;
    if (used > size) problems.push(`track ${slot} uses ${used} bytes, "#alloc" gives ${size}`);
  }
  const expected = writtenSeconds(source);
  let ended;
  let audible;
  try {
    ({ ended, audible } = play(result.mgs, expected));
  } catch (e) {
    // The compiler reports success for some damaged files; the player refuses them.
    return [...problems, `compiled file does not play: ${e.message}`];
  }
  if (ended === null) {
    problems.push(`still playing ${expected.toFixed(2)} + 15 s after its start`);
  } else if (Math.abs(ended - expected) > 0.25 + 0.0025 * expected) {
    problems.push(`ends after ${ended.toFixed(2)} s, its lengths make ${expected.toFixed(2)} s`);
  }
  if (audible < Math.min(0.5, expected / 4)) problems.push(`only ${audible.toFixed(2)} s of it is audible`);
  console.log(`  ${path.basename(file)}: ${expected.toFixed(2)} s written, ended at ${ended && ended.toFixed(2)} s, ` +
              `${audible.toFixed(2)} s audible, ${source.length} characters`);
  return problems;
}

async function main() {
  const folder = process.argv[2];
  if (!folder) {
    console.error("usage: node check.js FOLDER");
    process.exit(2);
  }
  await MGSC.initialize();
  await KSSPlay.initialize();
  const files = fs
    .readdirSync(folder)
    .filter((f) => /_mgsdrv2?\.txt$/.test(f))
    .sort()
    .map((f) => path.join(folder, f));
  if (files.length === 0) {
    console.error(`no MML texts in ${folder}`);
    process.exit(1);
  }
  let failed = 0;
  for (const file of files) {
    const problems = check(file);
    if (problems.length > 0) {
      failed += 1;
      console.log(`FAIL ${path.basename(file)}`);
      for (const p of problems) console.log(`    ${p}`);
    } else {
      console.log(`ok   ${path.basename(file)}`);
    }
  }
  console.log(`${files.length - failed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main();
