// The browser console. It draws the view the server sends (the screen that is
// up, control by control, at its dialog-unit size) and sends back what the
// sysop does; the screens' rules live on the server. Every text from the
// server goes into the page with textContent or value, never as markup.
'use strict';

const $ = (id) => document.getElementById(id);
const EXIT = 143, YES = 6, NO = 7;

const state = {
  csrf: '',
  version: 0,
  screen: null,     // the last screen drawn
  serial: null,     // its serial: a new one means a new screen
  elements: new Map(),  // control index -> element
  queue: Promise.resolve(),
  events: null,
  typing: new Map(),    // edit id -> requests in flight
};

// ---------------------------------------------------------------- requests
async function post(path, fields, extraHeaders) {
  const headers = Object.assign({ 'Content-Type': 'application/x-www-form-urlencoded' }, extraHeaders || {});
  if (state.csrf) headers['X-CSRF-Token'] = state.csrf;
  const res = await fetch(path, { method: 'POST', headers, body: new URLSearchParams(fields), credentials: 'same-origin' });
  let body = null;
  try { body = await res.json(); } catch (e) { body = null; }
  return { status: res.status, body };
}

// Actions go out one at a time, in the order the sysop made them.
function act(fields) {
  state.queue = state.queue.then(async () => {
    const r = await post('/api/act', fields);
    if (r.status === 401) return ended('Your session has ended; sign in again.');
    if (r.status !== 200) { say(r.body && r.body.error ? r.body.error : 'The server refused: ' + r.status); return; }
    apply(r.body);
  }).catch((e) => say('The server cannot be reached: ' + e.message));
  return state.queue;
}

// ---------------------------------------------------------------- sign-in
function showLogin(message) {
  if (state.events) { state.events.close(); state.events = null; }
  state.csrf = '';
  state.version = 0;
  state.serial = null;
  $('desk').hidden = true;
  $('login').hidden = false;
  $('login-error').textContent = message || '';
  $('login-password').value = '';
  $('login-name').focus();
}

function ended(message) { showLogin(message); }

async function signIn(ev) {
  ev.preventDefault();
  $('login-error').textContent = '';
  const r = await post('/api/login', { name: $('login-name').value, password: $('login-password').value },
                       { 'X-Velloran-Login': '1' });
  if (r.status !== 200) {
    $('login-error').textContent = r.body && r.body.error ? r.body.error : 'Sign-in failed (' + r.status + ').';
    $('login-password').value = '';
    $('login-password').focus();
    return;
  }
  startDesk(r.body);
}

function startDesk(session) {
  state.csrf = session.csrf;
  $('who').textContent = 'Velloran: signed in as ' + session.sysop;
  $('login').hidden = true;
  $('desk').hidden = false;
  listen();
  fetch('/api/view', { credentials: 'same-origin' }).then((r) => r.json()).then(apply).catch(() => {});
}

// Updates arrive as server-sent events: every new view, and "ended".
function listen() {
  if (state.events) state.events.close();
  const es = new EventSource('/api/events');
  es.onmessage = (m) => apply(JSON.parse(m.data));
  es.addEventListener('ended', () => ended('Your session has ended (signed out, or idle too long); sign in again.'));
  es.onerror = () => {
    if (es.readyState === EventSource.CLOSED) checkSession();
  };
  state.events = es;
}

async function checkSession() {
  const r = await fetch('/api/session', { credentials: 'same-origin' });
  if (r.status !== 200) return ended('Your session has ended; sign in again.');
  listen();
}

async function logout() {
  await state.queue;
  await post('/api/logout', {});
  showLogin('Signed out.');
}

// ---------------------------------------------------------------- drawing
function say(text) { $('status').textContent = text; }

function apply(env) {
  if (!env) return;
  if (env.ended) return ended('Your session has ended; sign in again.');
  if (typeof env.version !== 'number' || env.version <= state.version) return;
  state.version = env.version;
  const view = env.view;
  if (!view) return;
  if (view.messages && view.messages.length) say(view.messages[view.messages.length - 1]);
  draw(view.screen);
}

// A caption with its &-marked letter underlined, as DOM nodes.
function captionNodes(el, text) {
  el.textContent = '';
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '&' && i + 1 < text.length) {
      i++;
      if (text[i] === '&') { el.append('&'); continue; }
      const u = document.createElement('u');
      u.textContent = text[i];
      el.append(u);
    } else {
      el.append(text[i]);
    }
  }
}

function accelerator(text) {
  const m = /&([^&])/.exec(text.replace(/&&/g, ''));
  return m ? m[1].toLowerCase() : '';
}

function fit(screen) {
  const stage = $('stage');
  const font = 11;
  const ux0 = 1.5, uy0 = 1.625, title = font * 1.6;
  const sx = (stage.clientWidth - 16) / (screen.w * ux0);
  const sy = (stage.clientHeight - 16 - title) / (screen.h * uy0 + title);
  const s = Math.max(0.6, Math.min(sx, sy, 2.5));
  const root = document.documentElement.style;
  root.setProperty('--ux', (ux0 * s) + 'px');
  root.setProperty('--uy', (uy0 * s) + 'px');
  root.setProperty('--font', (font * s) + 'px');
  return { ux: ux0 * s, uy: uy0 * s };
}

function place(el, c, u) {
  el.style.left = (c.x * u.ux) + 'px';
  el.style.top = (c.y * u.uy) + 'px';
  el.style.width = (c.w * u.ux) + 'px';
  el.style.height = (c.h * u.uy) + 'px';
}

function draw(screen) {
  const dlg = $('dialog');
  if (!screen) {
    dlg.textContent = '';
    dlg.hidden = true;
    state.screen = null;
    state.serial = null;
    return;
  }
  dlg.hidden = false;
  if (screen.serial !== state.serial) build(screen);
  else update(screen);
  state.screen = screen;
}

function build(screen) {
  const dlg = $('dialog');
  const u = fit(screen);
  dlg.textContent = '';
  dlg.dataset.number = screen.number;
  const title = document.createElement('div');
  title.className = 'title';
  title.textContent = screen.caption;
  const client = document.createElement('div');
  client.className = 'client';
  client.style.width = (screen.w * u.ux) + 'px';
  client.style.height = (screen.h * u.uy) + 'px';
  dlg.append(title, client);
  state.elements = new Map();
  for (const c of screen.controls) {
    const el = makeControl(c);
    if (!el) continue;
    el.classList.add('c', c.kind);
    el.dataset.id = c.id;
    el.dataset.i = c.i;
    place(el, c, u);
    client.append(el);
    state.elements.set(c.i, el);
    fill(el, c);
  }
  state.serial = screen.serial;
  state.screen = screen;
  rovingTabs(screen);
  const first = state.elements.get(screen.initial);
  if (first) focusControl(first);
}

function makeControl(c) {
  let el;
  switch (c.kind) {
    case 'frame':
      el = document.createElement('div');
      el.classList.add(c.look);
      return el;
    case 'static':
      el = document.createElement('div');
      el.classList.add(c.align);
      return el;
    case 'button':
      el = document.createElement('button');
      el.type = 'button';
      el.classList.add('btn');
      el.addEventListener('click', () => act({ op: 'press', id: c.id }));
      return el;
    case 'radio':
    case 'check': {
      el = document.createElement('div');
      el.classList.add('choice');
      el.setAttribute('role', c.kind === 'radio' ? 'radio' : 'checkbox');
      const mark = document.createElement('span');
      mark.className = 'mark';
      const label = document.createElement('span');
      label.className = 'label';
      el.append(mark, label);
      el.addEventListener('click', () => { el.focus(); act({ op: 'click', id: c.id }); });
      return el;
    }
    case 'edit':
      el = document.createElement(c.multiline ? 'textarea' : 'input');
      if (!c.multiline) el.type = c.password ? 'password' : 'text';
      el.spellcheck = false;
      el.autocomplete = 'off';
      el.readOnly = c.readonly;
      if (c.limit > 0) el.maxLength = c.limit;
      el.addEventListener('input', () => typed(el, c.id));
      el.addEventListener('focus', () => { if (!c.multiline) el.select(); });
      return el;
    case 'list':
      el = document.createElement('div');
      el.setAttribute('role', 'listbox');
      if (c.columns) el.classList.add('columns');
      el.addEventListener('click', (ev) => {
        const row = ev.target.closest('.row');
        el.focus();
        if (row) act({ op: 'select', id: c.id, row: row.dataset.row });
      });
      return el;
    default:
      return null;
  }
}

function typed(el, id) {
  state.typing.set(id, (state.typing.get(id) || 0) + 1);
  act({ op: 'type', id, text: el.value }).then(() => state.typing.set(id, state.typing.get(id) - 1));
}

function fill(el, c) {
  switch (c.kind) {
    case 'static':
      el.textContent = c.text;
      break;
    case 'button':
      captionNodes(el, c.text);
      el.classList.toggle('default', !!c.default);
      el.disabled = !!c.disabled;
      break;
    case 'radio':
    case 'check':
      captionNodes(el.querySelector('.label'), c.text);
      el.classList.toggle('checked', !!c.checked);
      el.setAttribute('aria-checked', c.checked ? 'true' : 'false');
      break;
    case 'edit':
      // What the sysop is typing stays as it is until the server has caught up with it.
      if (el.value !== c.text && !state.typing.get(c.id)) {
        const focused = document.activeElement === el;
        const at = el.selectionStart;
        el.value = c.text;
        if (focused && at !== null) el.setSelectionRange(Math.min(at, c.text.length), Math.min(at, c.text.length));
      }
      break;
    case 'list': {
      const key = JSON.stringify(c.rows);
      if (el.dataset.rows !== key) {
        el.textContent = '';
        c.rows.forEach((text, r) => {
          const row = document.createElement('div');
          row.className = 'row';
          row.setAttribute('role', 'option');
          row.dataset.row = r;
          row.textContent = text;
          el.append(row);
        });
        el.dataset.rows = key;
      }
      el.querySelectorAll('.row.selected').forEach((r) => r.classList.remove('selected'));
      const sel = el.children[c.selection];
      if (sel) {
        sel.classList.add('selected');
        sel.setAttribute('aria-selected', 'true');
        if (sel.scrollIntoView) sel.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      }
      el.dataset.selection = c.selection;
      break;
    }
    default:
      break;
  }
  if (c.focus) el.tabIndex = 0;
}

function update(screen) {
  for (const c of screen.controls) {
    const el = state.elements.get(c.i);
    if (el) fill(el, c);
  }
  rovingTabs(screen);
}

// A radio group is one tab stop: its checked button (or its first).
function rovingTabs(screen) {
  let group = [];
  const flush = () => {
    if (!group.length) return;
    const on = group.find((c) => c.checked) || group[0];
    for (const c of group) {
      const el = state.elements.get(c.i);
      if (el) el.tabIndex = c === on ? 0 : -1;
    }
    group = [];
  };
  for (const c of screen.controls) {
    if (c.group) flush();
    if (c.kind === 'radio') group.push(c);
  }
  flush();
}

function focusControl(el) {
  el.focus();
}

// ---------------------------------------------------------------- keys
function controlOf(el) {
  if (!el || !el.dataset || el.dataset.i === undefined || !state.screen) return null;
  return state.screen.controls[Number(el.dataset.i)];
}

function pressId(id) {
  if (state.screen && state.screen.controls.some((c) => c.id === id && c.kind === 'button')) {
    act({ op: 'press', id });
    return true;
  }
  return false;
}

function defaultButton() {
  const focused = controlOf(document.activeElement);
  if (focused && focused.kind === 'button') return focused;
  return state.screen ? state.screen.controls.find((c) => c.kind === 'button' && c.default) : null;
}

function radioGroupOf(c) {
  const list = state.screen.controls;
  let start = c.i;
  while (start > 0 && !list[start].group) start--;
  const group = [];
  for (let k = start; k < list.length; k++) {
    if (k > start && list[k].group) break;
    if (list[k].kind === 'radio') group.push(list[k]);
  }
  return group;
}

function onKey(ev) {
  if (!$('login').hidden) return;
  if (!$('confirm').hidden) return confirmKey(ev);
  if (!$('history').hidden) return historyKey(ev);
  if (ev.key === 'F2') { ev.preventDefault(); act({ op: 'preferences' }); return; }
  if (ev.key === 'F3') { ev.preventDefault(); openHistory(); return; }
  if (!state.screen) return;
  const c = controlOf(document.activeElement);
  if (ev.key === 'Escape') {
    ev.preventDefault();
    if (!pressId(EXIT)) pressId(NO);
    return;
  }
  if (ev.key === 'Enter') {
    if (c && c.kind === 'edit' && c.multiline) return;
    ev.preventDefault();
    const d = defaultButton();
    if (d) act({ op: 'press', id: d.id });
    return;
  }
  if (c && (c.kind === 'radio' || c.kind === 'check') && ev.key === ' ') {
    ev.preventDefault();
    act({ op: 'click', id: c.id });
    return;
  }
  if (c && c.kind === 'radio' && /^Arrow/.test(ev.key)) {
    ev.preventDefault();
    const group = radioGroupOf(c);
    const k = group.indexOf(c);
    const next = group[(k + (ev.key === 'ArrowDown' || ev.key === 'ArrowRight' ? 1 : group.length - 1)) % group.length];
    state.elements.get(next.i).focus();
    act({ op: 'click', id: next.id });
    return;
  }
  if (c && c.kind === 'list') {
    const rows = c.rows.length;
    const now = state.elements.get(c.i);
    const at = Number(now.dataset.selection);
    let to = null;
    if (ev.key === 'ArrowDown') to = Math.min(rows - 1, at + 1);
    else if (ev.key === 'ArrowUp') to = Math.max(0, at - 1);
    else if (ev.key === 'Home') to = 0;
    else if (ev.key === 'End') to = rows - 1;
    else if (ev.key === 'PageDown') to = Math.min(rows - 1, at + 10);
    else if (ev.key === 'PageUp') to = Math.max(0, at - 10);
    else if (ev.key.length === 1 && !ev.ctrlKey && !ev.altKey) {
      const letter = ev.key.toLowerCase();
      for (let k = 1; k <= rows; k++) {
        const r = (at + k) % rows;
        if (c.rows[r].trimStart().toLowerCase().startsWith(letter)) { to = r; break; }
      }
    }
    if (to !== null && to >= 0) {
      ev.preventDefault();
      now.dataset.selection = to;
      act({ op: 'select', id: c.id, row: to });
      return;
    }
  }
  // Alt+letter: the control with that underlined letter; pressed when it is the only one.
  if (ev.altKey && ev.key.length === 1) {
    const letter = ev.key.toLowerCase();
    const hits = state.screen.controls.filter((x) => ['button', 'radio', 'check'].includes(x.kind) &&
                                                    accelerator(x.text) === letter);
    if (!hits.length) return;
    ev.preventDefault();
    const el = state.elements.get(hits[0].i);
    el.focus();
    if (hits.length === 1) act({ op: hits[0].kind === 'button' ? 'press' : 'click', id: hits[0].id });
  }
}

// ---------------------------------------------------------------- history
const historyState = { entries: [], selected: -1 };

async function openHistory() {
  await state.queue;
  const r = await fetch('/api/history', { credentials: 'same-origin' });
  if (r.status === 401) return ended('Your session has ended; sign in again.');
  historyState.entries = await r.json();
  historyState.selected = historyState.entries.length ? 0 : -1;
  drawHistory();
  $('history').hidden = false;
  $('history-list').focus();
}

function drawHistory() {
  const list = $('history-list');
  list.textContent = '';
  if (!historyState.entries.length) {
    const row = document.createElement('div');
    row.className = 'row';
    row.textContent = 'No changes recorded yet.';
    list.append(row);
  }
  historyState.entries.forEach((e, k) => {
    const row = document.createElement('div');
    row.className = 'row' + (k === historyState.selected ? ' selected' : '');
    row.setAttribute('role', 'option');
    row.dataset.row = k;
    row.textContent = e.line;
    list.append(row);
  });
  const sel = list.children[historyState.selected];
  if (sel && historyState.entries.length) sel.scrollIntoView({ block: 'nearest' });
  $('history-undo').disabled = historyState.selected < 0;
}

function closeHistory() {
  $('history').hidden = true;
  $('history-message').textContent = '';
  const first = state.screen && state.elements.get(state.screen.initial);
  if (first) first.focus();
}

function historyKey(ev) {
  if (ev.key === 'Escape' || ev.key === 'F3') { ev.preventDefault(); closeHistory(); return; }
  const n = historyState.entries.length;
  if (ev.key === 'ArrowDown' && n) { ev.preventDefault(); historyState.selected = Math.min(n - 1, historyState.selected + 1); drawHistory(); }
  if (ev.key === 'ArrowUp' && n) { ev.preventDefault(); historyState.selected = Math.max(0, historyState.selected - 1); drawHistory(); }
  if ((ev.key === 'u' && ev.altKey) || (ev.key === 'Delete')) { ev.preventDefault(); askUndo(); }
}

function askUndo() {
  const e = historyState.entries[historyState.selected];
  if (!e) return;
  $('confirm-text').textContent = 'Undo this change?\n' + e.line;
  $('confirm').hidden = false;
  $('confirm-no').focus();  // Enter alone never undoes
}

function confirmKey(ev) {
  if (ev.key === 'Escape') { ev.preventDefault(); answerUndo(false); }
}

async function answerUndo(yes) {
  $('confirm').hidden = true;
  const e = historyState.entries[historyState.selected];
  $('history-list').focus();
  if (!yes || !e) return;
  await act({ op: 'undo', entry: e.id });
  $('history-message').textContent = $('status').textContent;
  const keep = historyState.selected;
  const r = await fetch('/api/history', { credentials: 'same-origin' });
  if (r.status === 200) {
    historyState.entries = await r.json();
    historyState.selected = Math.min(keep, historyState.entries.length - 1);
    drawHistory();
  }
}

// ---------------------------------------------------------------- start
function start() {
  $('login-form').addEventListener('submit', signIn);
  $('logout').addEventListener('click', logout);
  $('open-preferences').addEventListener('click', () => act({ op: 'preferences' }));
  $('open-history').addEventListener('click', openHistory);
  $('history-close').addEventListener('click', closeHistory);
  $('history-undo').addEventListener('click', askUndo);
  $('history-list').addEventListener('click', (ev) => {
    const row = ev.target.closest('.row');
    if (row && row.dataset.row !== undefined) { historyState.selected = Number(row.dataset.row); drawHistory(); }
  });
  $('confirm-yes').addEventListener('click', () => answerUndo(true));
  $('confirm-no').addEventListener('click', () => answerUndo(false));
  document.addEventListener('keydown', onKey);
  window.addEventListener('resize', () => { if (state.screen) { state.serial = null; build(state.screen); } });
  fetch('/api/session', { credentials: 'same-origin' }).then(async (r) => {
    if (r.status === 200) startDesk(await r.json());
    else showLogin('');
  }).catch(() => showLogin('The server cannot be reached.'));
}

document.addEventListener('DOMContentLoaded', start);
