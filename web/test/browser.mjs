// What the browser test and the web benchmarks share: the content server serving the page on a
// port of its own, Debian's chromium driven by playwright-core in phone emulation, and the
// game's automation commands read through window.quiz.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");

// A phone: 390 x 844 CSS pixels at a device pixel ratio of 3, with touch.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                       isMobile: true, hasTouch: true };

export function argument(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

// Starts server/serve on a free port of 127.0.0.1; resolves to { url, stop }.
export function startServer(site, extra = []) {
  const server = spawn("python3", [path.join(root, "server/serve"), "--host", "127.0.0.1",
                                   "--port", "0", "--site", site, ...extra],
                       { stdio: ["ignore", "pipe", "pipe"] });
  const log = [];
  server.stderr.on("data", (chunk) => log.push(String(chunk)));
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: server.stdout });
    const timer = setTimeout(() => reject(new Error("the content server did not start")), 10000);
    lines.once("line", (line) => {
      clearTimeout(timer);
      const match = /listening on (http:\/\/\S+)/.exec(line);
      if (!match) return reject(new Error("unexpected server line: " + line));
      resolve({ url: match[1] + "/", log, stop: () => server.kill("SIGTERM") });
    });
    server.once("exit", (code) => reject(new Error("the content server ended: " + code)));
  });
}

// Debian's chromium, headless. The machine's network is closed, so everything that would reach
// out is off; the sandbox needs a user other than root.
export async function launch() {
  const args = ["--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: process.env.QUIZ_CHROMIUM || "/usr/bin/chromium",
                           headless: true, args });
}

// Every text shown on screen in a dump's node tree.
export function shownTexts(node, out = []) {
  if (!node.visible) return out;
  if (node.text) out.push(node.text);
  for (const child of node.children) shownTexts(child, out);
  return out;
}

// The first node shown in a dump's tree (with every node above it shown) for which test(node,
// parent) holds, or null.
export function findShown(node, test, parent = null) {
  if (!node.visible) return null;
  if (test(node, parent)) return node;
  for (const child of node.children) {
    const found = findShown(child, test, node);
    if (found) return found;
  }
  return null;
}

// The game's side of a page: its commands, and touches where the game shows something.
export class GamePage {
  constructor(page) { this.page = page; }

  command(line) { return this.page.evaluate((l) => window.quiz.command(l), line); }
  async json(line) {
    const text = await this.command(line);
    if (text.startsWith("error")) throw new Error(line + ": " + text);
    return JSON.parse(text);
  }
  dump() { return this.json("dump"); }
  stats() { return this.json("stats"); }

  async firstFrame(timeout = 60000) {
    await this.page.waitForFunction(() => window.quiz && window.quiz.firstFrameMs, null,
                                    { timeout });
    return this.page.evaluate(() => window.quiz.firstFrameMs);
  }

  // Waits until `test(value)` holds for the value `read()` gives, polling between frames.
  async until(what, read, test, timeout = 10000) {
    const end = Date.now() + timeout;
    let value;
    while (Date.now() < end) {
      value = await read();
      if (test(value)) return value;
      await this.page.waitForTimeout(50);
    }
    throw new Error("timed out waiting for " + what + "; last: " + JSON.stringify(value)?.slice(0, 300));
  }

  // A touch (touchstart, touchend) at a frame pixel of the canvas.
  async touchFrame(point) {
    const at = await this.page.evaluate((p) => window.quiz.toPage(p), point);
    await this.page.touchscreen.tap(at.x, at.y);
  }
  // Touches the topmost node showing `text` once it is on screen.
  async tapText(text, timeout = 10000) {
    const point = await this.until("\"" + text + "\" on screen", () => this.command("locate " + text),
                                   (answer) => !answer.startsWith("error"), timeout);
    await this.touchFrame(JSON.parse(point));
  }
  // Touches the middle of a node of a dump's tree (its box is in design units).
  async tapNode(node, view) {
    const scale = view.frameWidth / view.width;
    await this.touchFrame({ x: (node.left + node.w / 2 - view.left) * scale,
                            y: (view.bottom + view.height - (node.bottom + node.h / 2)) * scale });
  }
  // The rope drops the Update button in and swings; the player touches it once it hangs at the
  // same place for three readings a tenth of a second apart.
  async tapUpdate(timeout = 20000) {
    const end = Date.now() + timeout;
    const seen = [];
    while (seen.length < 3 || seen.some((p) => p !== seen[0])) {
      if (Date.now() > end) throw new Error("the Update button did not come to rest: " + seen.join(" "));
      const point = await this.command("locate Update!!!");
      if (point.startsWith("error")) seen.length = 0;
      else seen.push(point);
      if (seen.length > 3) seen.shift();
      if (seen.length < 3 || seen.some((p) => p !== seen[0])) await this.page.waitForTimeout(100);
    }
    await this.touchFrame(JSON.parse(seen[0]));
  }
  async tapLetter(letter, timeout = 10000) {
    const point = await this.until("pool letter " + letter, () => this.command("locate-letter " + letter),
                                   (answer) => !answer.startsWith("error"), timeout);
    await this.touchFrame(JSON.parse(point));
  }
  // Plays the current puzzle by touching its answer's letters, as a player would.
  async solve() {
    const puzzle = await this.json("puzzle");
    for (const letter of puzzle.answer.replace(/\s+/g, "")) {
      await this.tapLetter(letter);
      // The letter flies to its box; the next tap waits for the screen to take taps again.
      await this.page.waitForTimeout(350);
    }
    return puzzle;
  }
  async settings() { return (await this.dump()).settings; }

  // Every file and folder under `folder` in the page's file system, by path.
  files(folder = "/data") {
    return this.page.evaluate((top) => {
      const out = [];
      const walk = (dir) => {
        for (const name of Module.FS.readdir(dir)) {
          if (name === "." || name === "..") continue;
          const at = dir + "/" + name;
          out.push(at);
          if (Module.FS.isDir(Module.FS.stat(at).mode)) walk(at);
        }
      };
      walk(top);
      return out.sort();
    }, folder);
  }
  // The paths the page's storage keeps for the next visit (the file system's IndexedDB copy of
  // the writable folder), once it has written out what it was writing.
  async storedFiles(folder = "/data") {
    await this.until("the storage written out", () => this.stats(), (s) => !s.storageWriting, 15000);
    return this.page.evaluate((name) => new Promise((resolve, reject) => {
      const open = indexedDB.open(name);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const keys = open.result.transaction(["FILE_DATA"]).objectStore("FILE_DATA").getAllKeys();
        keys.onerror = () => reject(keys.error);
        keys.onsuccess = () => { open.result.close(); resolve(keys.result.map(String).sort()); };
      };
    }), folder);
  }
}
