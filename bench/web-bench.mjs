// The web build's figures, measured in Debian's chromium as a phone (390 x 844 CSS px, device
// pixel ratio 3, touch), with the page served by the content server on 127.0.0.1:
//   1. time to first frame, the assets as one preloaded package against each file fetched on
//      its own (fresh browser context each run, no service worker, nothing cached);
//   2. the bytes of the page as served (gzip, as the server sends them) and unpacked;
//   3. the cost of each frame of a changing puzzle screen (letters flying to their boxes and
//      back) with DevTools' CPU throttling at 4x, against the 16.7 ms of 60 frames a second;
//   4. the longest gap between frames while a pack downloads, unpacks and installs and the
//      catalogue is read again, throttled the same way (target: no frame over 50 ms), each long
//      gap named by the game's spans that ran in it and the browser's trace; with --baseline the
//      baseline build's installs alternate with this one's.
// Medians are given with their range over the runs; the load average is printed with them.
// With --variants, the frame costs of this build are first measured side by side with two
// variants of itself chosen by the page's address: pixman's plain C paths in place of its vector
// ones (?pixman-disable=sse2), and every cross-fade blended by the renderer in place of the page
// (?frame-fade); with --baseline SITE (another build of the page, kept from before a change) that
// build too. The runs alternate on the same browser; each measures, at 4x throttling, whole
// frames composited again, the cross-fades into the level list and into a puzzle, and the
// letters flying to their boxes.
//
//   node bench/web-bench.mjs --site build/web/site [--runs N] [--variants] [--baseline SITE]
//                            [--only-compare] [--only install|puzzle]
//                                                                  (tools/web bench)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { GamePage, argument, launch, phone, startServer } from "../web/test/browser.mjs";

const site = path.resolve(argument("--site", "build/web/site"));
const runs = Number(argument("--runs", "5"));
const baseline = argument("--baseline", "");
const variants = process.argv.includes("--variants");
const onlyCompare = process.argv.includes("--only-compare");
// "--only install" measures the pack's install alone, "--only puzzle" the changing puzzle screen.
const only = argument("--only", "");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const range = (values) => "[" + Math.min(...values).toFixed(1) + ", " + Math.max(...values).toFixed(1) + "]";
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))];

// Records the gaps between animation frames as the page sees them.
function watchFrames(page) {
  return page.evaluate(() => {
    window.__gaps = [];
    let last = performance.now();
    const tick = (now) => {
      window.__gaps.push(now - last);
      last = now;
      if (window.__watching) requestAnimationFrame(tick);
    };
    window.__watching = true;
    requestAnimationFrame(tick);
  });
}
const stopWatching = (page) => page.evaluate(() => { window.__watching = false; return window.__gaps; });

async function firstFrame(browser, url, mode) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(url + "?no-offline" + (mode === "files" ? "&assets=files" : ""));
    times.push(await new GamePage(page).firstFrame());
    await context.close();
  }
  return times;
}

async function servedBytes(browser, url, mode) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  // Room for every asset's entry (the browser keeps 250 by default).
  await page.addInitScript(() => performance.setResourceTimingBufferSize(2000));
  await page.goto(url + "?no-offline" + (mode === "files" ? "&assets=files" : ""));
  await new GamePage(page).firstFrame();
  const sizes = await page.evaluate(() => {
    const entries = [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")];
    const out = { encoded: 0, decoded: 0, files: {} };
    for (const e of entries) {
      if (!e.name.startsWith(location.origin)) continue;
      const name = new URL(e.name).pathname.replace(/^\//, "") || "index.html";
      if (name.includes("get_app_settings")) continue;
      out.encoded += e.encodedBodySize;
      out.decoded += e.decodedBodySize;
      const key = name.startsWith("assets/") ? "assets/ (each file)" : name;
      const file = out.files[key] || (out.files[key] = { encoded: 0, decoded: 0 });
      file.encoded += e.encodedBodySize;
      file.decoded += e.decodedBodySize;
    }
    return out;
  });
  await context.close();
  return sizes;
}

// A fresh phone page of the game at its first frame, its CPU then throttled 4x.
async function throttledPage(browser, url) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(url + "?no-offline");
  const game = new GamePage(page);
  await game.firstFrame();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  return { context, page, cdp, game };
}

async function throttled(browser, url) {
  const { context, page, cdp, game } = await throttledPage(browser, url);
  await page.waitForTimeout(500);
  // QUIZ_BENCH_PROFILE: the animation frames over 16.7 ms, named by the functions most often on
  // their stacks (from a trace and the sampling profiler).
  const profiling = !!process.env.QUIZ_BENCH_PROFILE;
  const events = [];
  let traced = null, origin = 0;
  if (profiling) {
    cdp.on("Tracing.dataCollected", (data) => events.push(...data.value));
    traced = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
    await cdp.send("Tracing.start", { transferMode: "ReportEvents",
                                      traceConfig: { includedCategories: ["devtools.timeline", "blink.user_timing", "v8"] } });
    origin = await page.evaluate(() => { performance.mark("quiz-bench-origin"); return performance.now(); });
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
  }
  // A changing puzzle screen, reached as a player reaches it: Play, the level list fading in,
  // Level 1, the puzzle screen fading in, its boxes and letters popping in, and the answer's
  // letters (all but the last, so that no win ends the changes) flying to their boxes; then back
  // to the level list and into the puzzle again, three times in all.
  await game.command("frames start");
  await watchFrames(page);
  await game.tapText("Play");
  await game.until("the level list", () => game.dump(), (d) => d.scene === 200);
  for (let round = 0; round < 3; ++round) {
    await page.waitForTimeout(800);
    await game.tapText("Level 1");
    await game.until("the puzzle screen", () => game.dump(), (d) => d.scene === 300);
    await page.waitForTimeout(2500);
    const puzzle = await game.json("puzzle");
    for (const letter of puzzle.answer.replace(/\s+/g, "").slice(0, -1)) {
      await game.tapLetter(letter);
      await page.waitForTimeout(450);
    }
    if (round < 2) {
      await page.keyboard.press("Escape");
      await game.until("the level list again", () => game.dump(), (d) => d.scene === 200);
    }
  }
  const gaps = await stopWatching(page);
  const frames = await game.json("frames");
  await game.command("frames stop");
  if (profiling) {
    const profile = (await cdp.send("Profiler.stop")).profile;
    await cdp.send("Tracing.end");
    await traced;
    const slow = browserTasks(events, origin).filter((t) => t[0] === "FireAnimationFrame" && t[2] > 16.7);
    profileSpans(profile, events, origin, slow);
  }
  await context.close();
  return { frames, gaps };
}

// The changing puzzle screen alone, of each build in turn (alternating which goes first): the
// frames that changed, median, 95th percentile and worst of each run, with their medians and
// ranges over the runs.
async function puzzleFigures(browser, builds) {
  const results = builds.map(() => []);
  for (let round = 0; round < runs; ++round) {
    const order = round % 2 ? [...builds.keys()].reverse() : [...builds.keys()];
    for (const b of order) results[b].push(await throttled(browser, builds[b].url));
  }
  console.log("changing puzzle screen, CPU throttled 4x, " + runs + " alternating runs each; " +
              "frame cost (tick + copy) in ms of the frames that changed, per run, then the " +
              "median [range] over the runs (target: p95 under 16.7)");
  builds.forEach((build, b) => {
    const per = results[b].map((r) => r.frames.filter((f) => f[2] > 0).map((f) => f[0] + f[1]));
    const fig = (f) => per.map(f);
    const meds = fig(median), p95s = fig((c) => quantile(c, 0.95)), worst = fig((c) => Math.max(...c));
    const copies = results[b].map((r) => median(r.frames.filter((f) => f[2] > 0).map((f) => f[1])));
    console.log("  " + build.name.padEnd(10) + "median " + median(meds).toFixed(1) + " " + range(meds) +
                ", p95 " + median(p95s).toFixed(1) + " " + range(p95s) + ", worst " +
                median(worst).toFixed(1) + " " + range(worst) + ", copy median " +
                median(copies).toFixed(2) + "; frames " + per.map((c) => c.length).join(" ") +
                ", over 16.7: " + per.map((c) => c.filter((v) => v > 16.7).length).join(" "));
    if (process.env.QUIZ_BENCH_FRAMES)
      for (const r of results[b]) console.log("    frames [tick, copy, pixels]: " + JSON.stringify(r.frames.filter((f) => f[2] > 0).map((f) => [+f[0].toFixed(1), +f[1].toFixed(1), f[2]])));
  });
}

// The pack in a fresh page: settings offered at start, the rope's Update, the download, the
// unpack, the install and the catalogue's reload, throttled 4x. Each frame is kept with the time
// it began, and the game's own spans (performance.measure, "quiz: ...") are read back, so that
// each long gap is named by the work that ran in it.
async function installRun(browser, url) {
  const { context, page, cdp, game } = await throttledPage(browser, url);
  // The rope drops the Update button in and swings; it is touched once it hangs still.
  await game.until("the Update button", () => game.command("locate Update!!!"),
                   (a) => !a.startsWith("error"), 20000);
  await page.waitForTimeout(3000);
  await page.evaluate(() => {
    window.__frameTimes = [];
    const tick = (now) => {
      window.__frameTimes.push(now);
      if (window.__watching) requestAnimationFrame(tick);
    };
    window.__watching = true;
    requestAnimationFrame(tick);
  });
  // A trace of the page's main thread: the browser's own tasks (frames, timers, requests, the
  // collector) beside the game's spans, on one clock.
  const events = [];
  cdp.on("Tracing.dataCollected", (data) => events.push(...data.value));
  const traced = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.start", { transferMode: "ReportEvents",
                                    traceConfig: { includedCategories: ["devtools.timeline", "blink.user_timing", "v8"] } });
  const origin = await page.evaluate(() => { performance.mark("quiz-bench-origin"); return performance.now(); });
  // QUIZ_BENCH_PROFILE: the functions that ran in the game's longest spans, from the sampling
  // profiler (a build linked with --profiling-funcs names the program's own).
  const profiling = !!process.env.QUIZ_BENCH_PROFILE;
  if (profiling) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
  }
  await game.command("frames start");
  await game.tapText("Update!!!");
  await game.until("the pack installed", () => game.settings(),
                   (s) => s.DOWNLOADED_PLIST_FILE_DIR === "pack1", 60000);
  // The dialog closes and the menu settles after the install.
  await page.waitForTimeout(1500);
  const { times, spans } = await page.evaluate(() => {
    window.__watching = false;
    return { times: window.__frameTimes,
             spans: performance.getEntriesByType("measure")
                        .filter((m) => m.name.startsWith("quiz"))
                        .map((m) => [m.name, m.startTime, m.duration]) };
  });
  const frames = await game.json("frames");
  const profile = profiling ? (await cdp.send("Profiler.stop")).profile : null;
  await cdp.send("Tracing.end");
  await traced;
  await context.close();
  const gaps = [];
  for (let i = 1; i < times.length; ++i) gaps.push([times[i - 1], times[i] - times[i - 1]]);
  const tasks = browserTasks(events, origin);
  if (profile) profileSpans(profile, events, origin, [...spans, ...tasks.filter((t) => t[2] > 25)]);
  return { gaps, spans, frames, tasks };
}

// Prints, for each of the game's spans over 10 ms, the functions most often on the stack in it.
function profileSpans(profile, events, origin, spans) {
  const mark = events.find((e) => e.name === "quiz-bench-origin");
  if (!mark) return;
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  let t = profile.startTime;
  const samples = profile.samples.map((id, i) => { t += profile.timeDeltas[i]; return [id, (t - mark.ts) / 1000 + origin]; });
  if (process.env.QUIZ_BENCH_PROFILE_OUT)
    fs.writeFileSync(process.env.QUIZ_BENCH_PROFILE_OUT, JSON.stringify({ nodes: profile.nodes, samples, spans }));
  for (const [name, start, d] of spans.filter((sp) => sp[2] > 10)) {
    const counts = new Map(), self = new Map();
    let total = 0;
    for (const [id, at] of samples) {
      if (at < start || at > start + d) continue;
      ++total;
      const leaf = nodes.get(id).callFrame.functionName || "(anonymous)";
      self.set(leaf, (self.get(leaf) || 0) + 1);
      const seen = new Set();
      for (let n = id; n !== undefined; n = parent.get(n)) {
        const f = nodes.get(n).callFrame.functionName || "(anonymous)";
        if (!seen.has(f)) { seen.add(f); counts.set(f, (counts.get(f) || 0) + 1); }
      }
    }
    const top = [...counts].sort((a, b) => b[1] - a[1]).slice(0, 14)
                           .map(([f, c]) => f + " " + Math.round(100 * c / total) + "%").join(", ");
    const own = [...self].sort((a, b) => b[1] - a[1]).slice(0, 8)
                         .map(([f, c]) => f + " " + Math.round(100 * c / total) + "%").join(", ");
    console.log("  profile of " + name + " (" + d.toFixed(1) + " ms, " + total + " samples): " + top +
                "\n    on top of the stack: " + own);
  }
}

// The browser's work on the page's main thread longer than 8 ms, as [name, start, duration] on
// the page's clock (performance.now): an animation frame (the game's drawing), a timer (the
// unpack's slices), a request's event, the garbage collector; only the outermost of nested ones.
function browserTasks(events, origin) {
  const mark = events.find((e) => e.name === "quiz-bench-origin");
  if (!mark) return [];
  const kinds = ["FireAnimationFrame", "TimerFire", "FunctionCall", "XHRReadyStateChange", "XHRLoad",
                 "EventDispatch", "MajorGC", "MinorGC", "Paint", "Layout", "UpdateLayoutTree",
                 "EvaluateScript", "PrePaint", "Layerize"];
  const main = events.filter((e) => e.pid === mark.pid && e.tid === mark.tid && e.ph === "X" &&
                                    kinds.includes(e.name) && e.dur > 8000);
  const outer = main.filter((e) => !main.some((o) => o !== e && o.ts <= e.ts &&
                                                     o.ts + o.dur >= e.ts + e.dur && o.dur > e.dur));
  return outer.map((e) => [e.name, (e.ts - mark.ts) / 1000 + origin, e.dur / 1000]);
}

// The spans that ran inside the gap [start, start + length], longest first.
function causes(spans, start, length) {
  const inside = spans.filter(([, s, d]) => s < start + length && s + d > start);
  inside.sort((a, b) => b[2] - a[2]);
  const named = new Map();
  for (const [name, , d] of inside) named.set(name, (named.get(name) || 0) + d);
  return [...named].map(([name, d]) => name.replace(/^quiz: /, "") + " " + d.toFixed(1)).join(", ") ||
         "no span of the game's (drawing, or the browser's own work)";
}

// The unpack and the install, from the first slice's start to the last one's end: the gaps between
// frames that end in it or span it.
function unpackGaps(r) {
  const slices = r.spans.filter(([n]) => /^quiz: (unpack|install) slice/.test(n));
  if (!slices.length) return [];
  const from = Math.min(...slices.map((s) => s[1])), to = Math.max(...slices.map((s) => s[1] + s[2]));
  return r.gaps.filter(([start, gap]) => start + gap > from && start < to);
}

function reportInstall(name, results) {
  const worst = results.map((r) => Math.max(...r.gaps.map((g) => g[1])));
  const all = results.flatMap((r) => r.gaps.map((g) => g[1]));
  console.log(name + ": pack download, unpack and install, CPU throttled 4x, " + results.length +
              " fresh pages: worst gap between frames median " + median(worst).toFixed(1) + " ms " +
              range(worst) + " (target: none over 50); gaps median " + median(all).toFixed(1));
  const unpack = results.map(unpackGaps);
  const unpackWorst = unpack.map((g) => Math.max(0, ...g.map((x) => x[1])));
  console.log("  from the unpack's first slice to the install's last: worst gap median " +
              median(unpackWorst).toFixed(1) + " ms " + range(unpackWorst) + ", frames " +
              unpack.map((g) => g.length).join(" ") + ", over 50 ms: " +
              unpack.map((g) => g.filter((x) => x[1] > 50).length).join(" "));
  const costs = results.flatMap((r) => r.frames.map((f) => f[0] + f[1]));
  const heavy = results.flatMap((r) => r.frames.filter((f) => f[0] + f[1] > 50));
  console.log("  frame cost (tick + copy), ms: max " + Math.max(...costs).toFixed(2) + "; " +
              heavy.length + " frames over 50 ms, pixels copied in them: median " +
              (heavy.length ? median(heavy.map((f) => f[2])) : 0) + " (the whole canvas " +
              780 * 1688 + ")");
  if (process.env.QUIZ_BENCH_FRAMES)
    for (const r of results) console.log("  frames [tick, copy, pixels]: " + JSON.stringify(r.frames.map((f) => [Math.round(f[0]), Math.round(f[1]), f[2]])));
  results.forEach((r, n) => {
    const long = r.gaps.filter((g) => g[1] > 50);
    console.log("  run " + (n + 1) + ": " + r.gaps.length + " frames, " + long.length + " over 50 ms" +
                (long.length ? ":" : ""));
    for (const [start, gap] of long) {
      const tasks = r.tasks.filter(([, s, d]) => s < start + gap && s + d > start)
                           .map(([n, , d]) => d.toFixed(1) + " (" + n + ")").join("; ");
      console.log("    " + gap.toFixed(1) + " ms at " + start.toFixed(0) + ": " + causes(r.spans, start, gap) +
                  (tasks ? "; browser tasks: " + tasks : ""));
    }
    const spanMax = new Map();
    for (const [name, , d] of r.spans) spanMax.set(name, Math.max(spanMax.get(name) || 0, d));
    console.log("    longest spans: " + [...spanMax].map(([name, d]) => name.replace(/^quiz: /, "") +
                " " + d.toFixed(1)).join(", "));
  });
}

// The two ways of putting the frame on the page, side by side in the page: putImageData of the
// changed rectangle on a 2D canvas (what the driver does, after turning the frame's B, G, R, A
// bytes into R, G, B, A), against a WebGL texture sub-upload of the same bytes drawn as one quad
// (which could take the frame's bytes as they are and swap them in the shader). Each is timed
// to completion (a one-pixel read back for the 2D canvas, gl.finish for WebGL).
function copyPaths(page) {
  return page.evaluate(() => {
    const w = 780, h = 1688, reps = 30;
    const bytes = new Uint8ClampedArray(w * h * 4).map((_, i) => (i * 37) & 255);
    const time = (fn) => {
      const t = [];
      for (let i = 0; i < reps; ++i) {
        const t0 = performance.now();
        fn(i);
        t.push(performance.now() - t0);
      }
      t.sort((a, b) => a - b);
      return t[reps >> 1];
    };
    const out = {};
    const c2 = document.createElement("canvas");
    c2.width = w; c2.height = h;
    const ctx = c2.getContext("2d", { alpha: false });
    for (const [name, rw, rh] of [["whole", w, h], ["200x200", 200, 200]]) {
      const part = new ImageData(new Uint8ClampedArray(bytes.buffer, 0, rw * rh * 4), rw, rh);
      out["2d " + name] = time((i) => { ctx.putImageData(part, i % 2, 0); ctx.getImageData(0, 0, 1, 1); });
    }
    const cg = document.createElement("canvas");
    cg.width = w; cg.height = h;
    const gl = cg.getContext("webgl", { alpha: false, antialias: false });
    if (gl) {
      const shader = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
      const prog = gl.createProgram();
      gl.attachShader(prog, shader(gl.VERTEX_SHADER, "attribute vec2 p; varying vec2 uv; void main(){ uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0, 1); }"));
      gl.attachShader(prog, shader(gl.FRAGMENT_SHADER, "precision mediump float; varying vec2 uv; uniform sampler2D t; void main(){ gl_FragColor = texture2D(t, uv).bgra; }"));
      gl.linkProgram(prog);
      gl.useProgram(prog);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      const raw = new Uint8Array(bytes.buffer);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, raw);
      for (const [name, rw, rh] of [["whole", w, h], ["200x200", 200, 200]]) {
        const part = raw.subarray(0, rw * rh * 4);
        out["webgl " + name] = time(() => {
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, rw, rh, gl.RGBA, gl.UNSIGNED_BYTE, part);
          gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
          gl.finish();
        });
      }
    }
    return out;
  });
}

// The frames of one build of the page at 4x throttling, by what they show: the cost (tick + copy,
// ms) of each frame that put pixels on the page, and the cost of every frame of the stretch
// added up (a frame of a fade shown by the page may only move the overlay's opacity).
async function frameKinds(browser, url, query) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(url + "?no-offline" + query);
  const game = new GamePage(page);
  await game.firstFrame();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page.waitForTimeout(800);
  const costs = async () => {
    const frames = await game.json("frames");
    return { changed: frames.filter((f) => f[2] > 0).map((f) => f[0] + f[1]),
             total: frames.reduce((sum, f) => sum + f[0] + f[1], 0) };
  };
  const out = {};
  await game.command("frames start");
  // The main menu composited whole again, a frame at a time.
  const stats = await game.stats();
  const whole = stats.frameWidth * stats.frameHeight;
  await game.json("frames");
  for (let i = 0; i < 12; ++i) {
    await game.command("redraw");
    await page.waitForTimeout(120);
  }
  const redrawn = (await game.json("frames")).filter((f) => f[2] === whole).map((f) => f[0] + f[1]);
  out.whole = { changed: redrawn, total: redrawn.reduce((a, b) => a + b, 0) };
  // Play: the level list cross-fades in (half a second).
  await game.tapText("Play");
  await page.waitForTimeout(1200);
  out.fadeLevels = await costs();
  await game.tapText("Level 1");
  await page.waitForTimeout(1500);
  out.fadePuzzle = await costs();
  await page.waitForTimeout(1500);
  await game.json("frames");
  const puzzle = await game.json("puzzle");
  for (const letter of puzzle.answer.replace(/\s+/g, "").slice(0, -1)) {
    await game.tapLetter(letter);
    await page.waitForTimeout(450);
  }
  out.letters = await costs();
  await game.command("frames stop");
  await context.close();
  return out;
}

async function compareBuilds(browser, builds) {
  const kinds = { whole: "the whole frame composited again (main menu)",
                  fadeLevels: "cross-fade into the level list, 1.2 s from the tap",
                  fadePuzzle: "cross-fade into a puzzle and its pop-ins, 1.5 s from the tap",
                  letters: "letters flying to their boxes and landing" };
  const lists = () => ({ whole: [], fadeLevels: [], fadePuzzle: [], letters: [] });
  const all = builds.map(lists), medians = builds.map(lists), totals = builds.map(lists);
  for (let round = 0; round < runs; ++round) {
    // Alternating which goes first, so that neither always meets the warmer machine.
    const order = round % 2 ? [...builds.keys()].reverse() : [...builds.keys()];
    for (const b of order) {
      const got = await frameKinds(browser, builds[b].url, builds[b].query || "");
      for (const k of Object.keys(kinds)) {
        totals[b][k].push(got[k].total);
        if (got[k].changed.length === 0) continue;
        all[b][k].push(...got[k].changed);
        medians[b][k].push(median(got[k].changed));
      }
    }
  }
  console.log("side by side, CPU throttled 4x, " + runs + " alternating runs each; frame cost " +
              "(tick + copy) in ms of the frames that changed: median of the run medians [their " +
              "range], p95 / max over every frame of the runs, and the work of the whole stretch " +
              "(every frame's cost added up): median over the runs [range]");
  for (const [k, what] of Object.entries(kinds)) {
    console.log("  " + what + ":");
    builds.forEach((build, b) => {
      const m = medians[b][k], a = all[b][k];
      if (a.length === 0) return console.log("    " + build.name.padEnd(24) + "no frames");
      console.log("    " + build.name.padEnd(24) + median(m).toFixed(1) + " " + range(m) + ", p95 " +
                  quantile(a, 0.95).toFixed(1) + ", max " + Math.max(...a).toFixed(1) + " (" +
                  a.length + " frames); stretch " + median(totals[b][k]).toFixed(0) + " " +
                  range(totals[b][k]));
    });
    for (let b = 1; b < builds.length; ++b) {
      if (!medians[0][k].length || !medians[b][k].length) continue;
      console.log("    ratio " + builds[0].name + " / " + builds[b].name + ": of the medians " +
                  (median(medians[0][k]) / median(medians[b][k])).toFixed(2) + ", of the p95 " +
                  (quantile(all[0][k], 0.95) / quantile(all[b][k], 0.95)).toFixed(2) +
                  ", of the stretch " + (median(totals[0][k]) / median(totals[b][k])).toFixed(2));
    }
  }
}

// Every figure of this build alone: the first frame, the bytes served, the two ways of putting
// the frame on the page, the changing puzzle screen and the pack install.
async function allFigures(browser, server) {
  const packaged = await firstFrame(browser, server.url, "package");
  const separate = await firstFrame(browser, server.url, "files");
  console.log("time to first frame, from navigation (ms), median [range] of " + runs + " runs:");
  console.log("  preloaded package          " + median(packaged).toFixed(1) + " " + range(packaged));
  console.log("  each file fetched          " + median(separate).toFixed(1) + " " + range(separate));
  console.log("  ratio file-by-file / package " + (median(separate) / median(packaged)).toFixed(2));

  for (const mode of ["package", "files"]) {
    const sizes = await servedBytes(browser, server.url, mode);
    console.log("served bytes, " + mode + ": " + (sizes.encoded / 1024).toFixed(0) + " KiB gzip, " +
                (sizes.decoded / 1024).toFixed(0) + " KiB unpacked");
    for (const [name, s] of Object.entries(sizes.files).sort((a, b) => b[1].encoded - a[1].encoded)) {
      console.log("  " + name.padEnd(26) + (s.encoded / 1024).toFixed(0).padStart(6) + " KiB gzip " +
                  (s.decoded / 1024).toFixed(0).padStart(6) + " KiB");
    }
  }

  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(server.url + "?no-offline");
    await new GamePage(page).firstFrame();
    const copies = await copyPaths(page);
    console.log("putting the frame on the page (780x1688 frame), median of 30, ms:");
    for (const [name, ms] of Object.entries(copies)) console.log("  " + name.padEnd(16) + ms.toFixed(2));
    await context.close();
  }

  const t = await throttled(browser, server.url);
  const changing = t.frames.filter((f) => f[2] > 0).map((f) => f[0] + f[1]);
  const copies = t.frames.filter((f) => f[2] > 0).map((f) => f[1]);
  console.log("changing puzzle screen, CPU throttled 4x: " + changing.length + " frames that changed");
  console.log("  frame cost (tick + copy), ms: median " + median(changing).toFixed(2) + ", p95 " +
              quantile(changing, 0.95).toFixed(2) + ", max " + Math.max(...changing).toFixed(2) +
              " (target 16.7)");
  console.log("  of it the copy to the canvas: median " + median(copies).toFixed(2) + ", max " +
              Math.max(...copies).toFixed(2) + "; pixels copied per frame: median " +
              median(t.frames.filter((f) => f[2] > 0).map((f) => f[2])));
  console.log("  gaps between animation frames, ms: median " + median(t.gaps).toFixed(1) + ", p95 " +
              quantile(t.gaps, 0.95).toFixed(1) + ", max " + Math.max(...t.gaps).toFixed(1));
  await installFigures(browser, [{ name: "this", url: server.url }]);
}

// The pack's install in fresh pages, of each build in turn (alternating which goes first).
async function installFigures(browser, builds) {
  const results = builds.map(() => []);
  for (let round = 0; round < runs; ++round) {
    const order = round % 2 ? [...builds.keys()].reverse() : [...builds.keys()];
    for (const b of order) results[b].push(await installRun(browser, builds[b].url));
  }
  builds.forEach((build, b) => reportInstall(build.name, results[b]));
}

const server = await startServer(site);
const before = baseline ? await startServer(path.resolve(baseline)) : null;
const browser = await launch();
const load = () => os.loadavg().map((v) => v.toFixed(2)).join(" ");
try {
  console.log("web benchmarks: chromium headless, phone 390x844 CSS px at ratio 3; load average " +
              load());
  if ((before || variants) && !only) {
    const builds = [{ name: "this", url: server.url }];
    if (variants) {
      builds.push({ name: "pixman's C paths", url: server.url, query: "&pixman-disable=sse2" },
                  { name: "the renderer's fade", url: server.url, query: "&frame-fade" });
    }
    if (before) builds.push({ name: "baseline", url: before.url });
    await compareBuilds(browser, builds);
    console.log("load average after the side-by-side runs: " + load());
  }
  if (only === "puzzle") {
    const builds = [{ name: "this", url: server.url }];
    if (before) builds.push({ name: "baseline", url: before.url });
    await puzzleFigures(browser, builds);
  } else if (only === "install") {
    const builds = [{ name: "this", url: server.url }];
    if (before) builds.push({ name: "baseline", url: before.url });
    await installFigures(browser, builds);
  } else if (!onlyCompare) {
    await allFigures(browser, server);
  }
  console.log("load average at the end: " + load());
} finally {
  await browser.close();
  server.stop();
  if (before) before.stop();
}
