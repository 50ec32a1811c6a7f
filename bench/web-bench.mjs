// The web build's figures, measured in Debian's chromium as a phone (390 x 844 CSS px, device
// pixel ratio 3, touch), with the page served by the content server on 127.0.0.1:
//   1. time to first frame, the assets as one preloaded package against each file fetched on
//      its own (fresh browser context each run, no service worker, nothing cached);
//   2. the bytes of the page as served (gzip, as the server sends them) and unpacked;
//   3. the cost of each frame of a changing puzzle screen (letters flying to their boxes and
//      back) with DevTools' CPU throttling at 4x, against the 16.7 ms of 60 frames a second;
//   4. the longest gap between frames while a pack downloads and unpacks, throttled the same way
//      (target: no frame over 50 ms).
// Medians are given with their range over the runs; the load average is printed with them.
//
//   node bench/web-bench.mjs --site build/web/site [--runs N]      (tools/web bench)
import os from "node:os";
import path from "node:path";
import { GamePage, argument, launch, phone, startServer } from "../web/test/browser.mjs";

const site = path.resolve(argument("--site", "build/web/site"));
const runs = Number(argument("--runs", "5"));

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

async function throttled(browser, url) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(url + "?no-offline");
  const game = new GamePage(page);
  await game.firstFrame();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page.waitForTimeout(500);
  // A changing puzzle screen: the puzzle scene comes in, its boxes and letters pop in, and the
  // answer's letters (all but the last, so that no win ends the changes) fly to their boxes;
  // three times over.
  await game.command("frames start");
  await watchFrames(page);
  for (let round = 0; round < 3; ++round) {
    await game.command("open-puzzle 1 1");
    await page.waitForTimeout(2500);
    const puzzle = await game.json("puzzle");
    for (const letter of puzzle.answer.replace(/\s+/g, "").slice(0, -1)) {
      await game.tapLetter(letter);
      await page.waitForTimeout(450);
    }
  }
  const gaps = await stopWatching(page);
  const frames = await game.json("frames");
  await game.command("frames stop");

  // The pack: settings offered at start, the rope's Update, the download and the unpack. The
  // puzzle screens opened above go back to the menu first.
  for (let i = 0; i < 10; ++i) {
    const d = await game.dump();
    if (d.scene === 100 && d.stack.length === 1) break;
    await game.command("key back");
    await page.waitForTimeout(1500);
  }
  await page.waitForTimeout(1000);
  await game.tapText("Update!!!", 20000);
  await watchFrames(page);
  await game.command("frames start");
  await game.until("the pack installed", () => game.settings(),
                   (s) => s.DOWNLOADED_PLIST_FILE_DIR === "pack1", 60000);
  const installGaps = await stopWatching(page);
  const installFrames = await game.json("frames");
  await context.close();
  return { frames, gaps, installGaps, installFrames };
}

const server = await startServer(site);
const browser = await launch();
try {
  console.log("web benchmarks: chromium headless, phone 390x844 CSS px at ratio 3; load average " +
              os.loadavg().map((v) => v.toFixed(2)).join(" "));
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
  const installCost = t.installFrames.map((f) => f[0] + f[1]);
  console.log("pack download and unpack, CPU throttled 4x: " + t.installGaps.length + " frames");
  console.log("  gaps between animation frames, ms: median " + median(t.installGaps).toFixed(1) +
              ", max " + Math.max(...t.installGaps).toFixed(1) + " (target: none over 50)");
  console.log("  frame cost, ms: max " + Math.max(...installCost).toFixed(2));
} finally {
  await browser.close();
  server.stop();
}
