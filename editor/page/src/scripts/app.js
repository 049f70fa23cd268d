// The page's application script: the About dialog, the preset dialogs, the UI mode and the resize
// corner. It talks to the plug-in only through the bridge: its events and its SAMFUI sender.
const kMsgTagPluginInfo = -2;
const kMsgTagUserPresets = 200;
const kMsgTagFactoryPreset = 100;
const kMsgTagLoadUserPreset = 101;
const kMsgTagSaveUserPreset = 102;
const kMsgTagPreferences = 999;
const kMsgTagResize = -99;

document.plugInfo = { dark: 0 };

const darkSchemeQuery = window.matchMedia('(prefers-color-scheme: dark)');

// The mode arrives as a number or as its decimal text; anything else is no mode.
function uiModeNumber(mode) {
  if (typeof mode === 'number') return mode;
  if (typeof mode === 'string' && mode.trim() !== '') return Number(mode);
  return NaN;
}

// 0 follows the system's scheme, 1 is light, 2 dark; anything else leaves the theme as it is.
function handleUIModeChange(mode) {
  const themes = { 0: darkSchemeQuery.matches ? 'dark' : 'light', 1: 'light', 2: 'dark' };
  const theme = themes[uiModeNumber(mode)];
  if (theme) document.documentElement.setAttribute('data-bs-theme', theme);
}

// The About texts hold placeholders until the first plug-in information fills them; they are set
// as text, so whatever the plug-in sends is shown, never interpreted.
function fillPlaceholder(id, placeholder, value) {
  const el = document.getElementById(id);
  if (el && el.textContent === placeholder) el.textContent = String(value);
}

function showPluginInfo(info) {
  document.plugInfo = info;
  fillPlaceholder('plugVersion', '{plugInfo.version}', info.version);
  fillPlaceholder('plugBuildDate', '{plugInfo.buildDate}', info.buildDate);
  fillPlaceholder('plugCopyright', '{plugInfo.copyright}', info.copyright);
  for (const el of document.querySelectorAll('.track-name')) {
    el.textContent = info.trackname === '' ? 'Track with no name' : String(info.trackname);
  }
  handleUIModeChange(info.dark);
}

function presetOption(text, className, disabled) {
  const option = document.createElement('option');
  option.value = text;
  option.textContent = text;
  if (className) option.className = className;
  option.disabled = disabled;
  return option;
}

function showPresetList(userPresets) {
  const select = document.getElementById('presets');
  select.replaceChildren();
  select.appendChild(presetOption('Factory Presets', '', true));
  for (const name of document.plugInfo.factoryPresets || []) select.appendChild(presetOption(String(name), 'factory-preset', false));
  select.appendChild(presetOption('User Presets', '', true));
  for (const name of userPresets) select.appendChild(presetOption(String(name), 'user-preset', false));
}

function OnArbitraryMessage(tag, base64) {
  if (tag !== kMsgTagPluginInfo && tag !== kMsgTagUserPresets) return;
  const text = DecodeUtf8Base64(base64);
  if (tag === kMsgTagPluginInfo) showPluginInfo(JSON.parse(text));
  else showPresetList(JSON.parse(text));
}

window.addEventListener('ArbitraryMessage', (e) => OnArbitraryMessage(e.detail.tag, e.detail.value));

document.getElementById('presets').addEventListener('change', (e) => {
  const option = e.target.selectedOptions[0];
  if (!option) return;
  const tag = option.classList.contains('factory-preset') ? kMsgTagFactoryPreset : kMsgTagLoadUserPreset;
  SAMFUI(tag, -1, option.value);
  document.querySelector('#loadPresetModal .btn-close').dispatchEvent(new MouseEvent('click', { bubbles: true }));
});

document.getElementById('aboutModal').addEventListener('shown.bs.modal', () => {
  document.getElementById('dark').value = document.plugInfo.dark;
});

function updatePreferences(mode) {
  SAMFUI(kMsgTagPreferences, -1, JSON.stringify({ dark: mode }));
}

document.getElementById('dark').addEventListener('change', (e) => {
  handleUIModeChange(e.target.value);
  updatePreferences(e.target.value);
});

function requestSize(x, y) {
  SAMFUI(kMsgTagResize, -1, JSON.stringify({ x: x, y: y }));
}

// The corner keeps the aspect ratio the page had at set-up, between half and twice its width.
function dragResize(e) {
  const x = Math.min(document.uimaxwidth, Math.max(document.uiminwidth, e.clientX));
  requestSize(x, x / document.uiratio);
}

function addResizeCorner() {
  const corner = document.createElement('div');
  corner.id = 'resize-corner';
  corner.style.cssText =
    'position:absolute;right:0px;bottom:0px;width:48px;height:48px;' +
    'border-bottom:8px solid rgb(255,205,67);border-right:8px solid rgb(255,205,67);';
  corner.addEventListener('mouseenter', () => (corner.style.cursor = 'nwse-resize'));
  corner.addEventListener('mouseleave', () => (corner.style.cursor = 'initial'));
  corner.addEventListener('mousedown', (e) => {
    e.preventDefault();
    window.addEventListener('mousemove', dragResize);
  });
  window.addEventListener('mouseup', () => window.removeEventListener('mousemove', dragResize));
  document.body.appendChild(corner);
}

window.addEventListener('ControlSetup', () => {
  window.addEventListener('ControlChange', (e) => {
    for (const control of GetControlByMessageId(e.detail.tag)) control.setValue(e.detail.value);
  });

  const root = document.documentElement;
  document.uiratio = root.clientWidth / root.clientHeight;
  document.uiminwidth = root.clientWidth / 2;
  document.uimaxwidth = root.clientWidth * 2;

  if (!navigator.userAgent.includes('iOS')) addResizeCorner();

  document.getElementById('savePresetModalOk').addEventListener('click', () => {
    SAMFUI(kMsgTagSaveUserPreset, -1, document.getElementById('presetName').value);
  });

  darkSchemeQuery.addEventListener('change', () => handleUIModeChange(document.plugInfo.dark));

  if (window.screen.height < 900) requestSize(800, 600);
});
