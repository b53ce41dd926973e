// The live view of the monitor's channels: a snapshot when the event stream opens, then the
// channels that changed, once a frame. While the stream is down nothing is shown as live.
"use strict";

const traceCapacity = 200;
// Two heartbeats missed: the stream is down even when the connection still looks open.
const silentLimitMs = 2 * 15000 + 5000;
const svgNs = "http://www.w3.org/2000/svg";

const cells = new Map();
let source = null;
let downSince = null;
let lastEventMs = 0;

function twoDigits(n) { return String(n).padStart(2, "0"); }
function clockTime(date) {
  return twoDigits(date.getHours()) + ":" + twoDigits(date.getMinutes()) + ":" +
    twoDigits(date.getSeconds());
}

function element(tag, className, parent) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (parent) parent.appendChild(e);
  return e;
}

// The priority's shape, told apart without colour: 1 a triangle, 2 a diamond, 3 a square,
// 4 a circle, each with its number.
function prioritySymbol(priority) {
  const svg = document.createElementNS(svgNs, "svg");
  svg.setAttribute("viewBox", "0 0 20 20");
  svg.setAttribute("role", "img");
  const shapes = {
    1: ["polygon", { points: "10,1 19,18 1,18" }],
    2: ["polygon", { points: "10,1 19,10 10,19 1,10" }],
    3: ["rect", { x: 2, y: 2, width: 16, height: 16 }],
    4: ["circle", { cx: 10, cy: 10, r: 8.5 }],
  };
  const [tag, attributes] = shapes[priority];
  const shape = document.createElementNS(svgNs, tag);
  for (const [k, v] of Object.entries(attributes)) shape.setAttribute(k, v);
  shape.setAttribute("fill", "#fdd663");
  shape.setAttribute("stroke", "#202124");
  svg.appendChild(shape);
  const number = document.createElementNS(svgNs, "text");
  number.setAttribute("x", "10");
  number.setAttribute("y", priority === 1 ? "16" : "14.5");
  number.setAttribute("text-anchor", "middle");
  number.setAttribute("font-size", "10");
  number.setAttribute("fill", "#202124");
  number.textContent = String(priority);
  svg.appendChild(number);
  return svg;
}

function buildCell(channel) {
  const cell = element("section", "cell");
  cell.dataset.module = channel.moduleName;
  cell.style.gridRow = String(channel.row + 1);
  cell.style.gridColumn = String(channel.column + 1);
  element("div", "name", cell).textContent = channel.moduleName;
  element("div", "address", cell).textContent = channel.id + " \u00b7 " + channel.chAddress;
  const value = element("div", "value", cell);
  const parts = { main: element("span", "main", value), extra: element("span", "extra", value) };
  const level = element("div", "level", cell);
  const swatch = element("span", "swatch", level);
  const levelName = element("span", "level-name", level);
  const alarm = element("div", "alarm", cell);
  const symbol = element("span", "symbol", alarm);
  const alarmState = element("span", "alarm-state", alarm);
  const stale = element("div", "stale-reason", cell);
  const error = element("div", "error", cell);
  const canvas = element("canvas", "", cell);
  canvas.width = 400;
  canvas.height = 96;
  return { cell, parts, swatch, levelName, symbol, alarmState, stale, error, canvas,
    trace: [], taken: 0 };
}

function takeTrace(view, trace) {
  if (trace.whole) {
    view.trace = trace.values.slice();
  } else {
    // Values this view has already had are passed over: the list ends at the count taken.
    const first = trace.taken - trace.values.length;
    trace.values.forEach((v, i) => { if (first + i >= view.taken) view.trace.push(v); });
  }
  view.trace = view.trace.slice(-traceCapacity);
  view.taken = trace.taken;
  view.cell.dataset.taken = String(trace.taken);
}

function drawTrace(view) {
  const c = view.canvas.getContext("2d");
  c.clearRect(0, 0, view.canvas.width, view.canvas.height);
  c.strokeStyle = "#8ab4f8";
  c.lineWidth = 2;
  c.beginPath();
  const step = view.canvas.width / (traceCapacity - 1);
  view.trace.forEach((v, i) => {
    const clamped = Math.min(10, Math.max(0, v));
    const y = view.canvas.height - clamped / 10 * view.canvas.height;
    if (i === 0) c.moveTo(i * step, y); else c.lineTo(i * step, y);
  });
  c.stroke();
}

function show(channel) {
  const view = cells.get(channel.index);
  if (!view) return;
  view.parts.main.textContent = channel.value ? channel.value.main : "--.-";
  view.parts.extra.textContent = channel.value ? channel.value.extra : "--";
  view.levelName.textContent = channel.level ? channel.level.name : "";
  view.swatch.style.background = channel.level ? channel.level.color : "transparent";
  view.cell.style.borderColor = channel.level ? channel.level.color : "";
  const alarm = channel.alarm;
  view.symbol.replaceChildren();
  if (alarm.priority) view.symbol.appendChild(prioritySymbol(alarm.priority));
  view.alarmState.textContent = alarm.state === "normal" ? "" :
    alarm.state + (alarm.label ? " \u00b7 " + alarm.label : "");
  view.cell.dataset.alarm = alarm.state;
  view.cell.classList.toggle("alarm-unacknowledged", alarm.state === "unacknowledged");
  view.stale.textContent = channel.stale;
  view.cell.classList.toggle("stale", channel.stale !== "");
  view.error.textContent = channel.error;
  takeTrace(view, channel.trace);
  drawTrace(view);
}

function showHeader(header) {
  document.getElementById("title").textContent = header.title;
  document.title = header.title;
  document.getElementById("status").textContent = header.status;
  document.getElementById("unacknowledged").textContent = header.unacknowledged + " unacknowledged";
  document.getElementById("alarm-list").textContent = header.alarms;
}

function showSnapshot(snapshot) {
  const grid = document.getElementById("grid");
  grid.replaceChildren();
  cells.clear();
  for (const channel of snapshot.channels) {
    const view = buildCell(channel);
    cells.set(channel.index, view);
    grid.appendChild(view.cell);
    show(channel);
  }
  showHeader(snapshot.header);
}

function live() {
  downSince = null;
  document.body.classList.remove("unreachable");
  const reach = document.getElementById("reach");
  reach.className = "live";
  reach.textContent = "live";
}

function down() {
  if (downSince === null) downSince = new Date();
  document.body.classList.add("unreachable");
  const reach = document.getElementById("reach");
  reach.className = "down";
  reach.textContent = "monitor unreachable since " + clockTime(downSince);
}

function heard() { lastEventMs = Date.now(); }

function open() {
  source = new EventSource("api/events");
  source.addEventListener("snapshot", (e) => { heard(); showSnapshot(JSON.parse(e.data)); live(); });
  source.addEventListener("frame", (e) => {
    heard();
    const frame = JSON.parse(e.data);
    frame.channels.forEach(show);
    if (frame.header) showHeader(frame.header);
  });
  source.addEventListener("heartbeat", heard);
  // EventSource reconnects by itself; until the next snapshot nothing here is live.
  source.addEventListener("error", () => {
    down();
    if (source.readyState === EventSource.CLOSED) setTimeout(open, 3000);
  });
}

// A stream that has gone quiet is opened again, with a snapshot to start from.
setInterval(() => {
  if (downSince === null && lastEventMs && Date.now() - lastEventMs > silentLimitMs) {
    down();
    source.close();
    open();
  }
}, 1000);

open();
